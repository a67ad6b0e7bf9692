* After the writers: the record count and the sum of the counts, which
* must equal what the writers report (a count lost to a stale copy of a
* record shows here), and the autoincrement keys 1 to the count without a
* gap or a repeat. Prints "records <n> counts <n> bad keys <n>".
LOCAL nCounts, nBad
USE ws EXCLUSIVE NOUPDATE
DIMENSION aSeen[RECCOUNT()]
STORE 0 TO nCounts, nBad
SCAN
  nCounts = nCounts + n
  IF id < 1 OR id > RECCOUNT()
    nBad = nBad + 1
  ELSE
    IF aSeen[id]
      nBad = nBad + 1
    ENDIF
    aSeen[id] = .T.
  ENDIF
ENDSCAN
? "records", RECCOUNT(), "counts", nCounts, "bad keys", nBad
