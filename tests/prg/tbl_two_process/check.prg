* After both workers: every record is there, the keys are 1 to the count
* without a gap or a repeat, and the counters add up to the increments.
LOCAL nTotal, nBad
USE counters EXCLUSIVE
? RECCOUNT()
DIMENSION aSeen[RECCOUNT()]
nTotal = 0
nBad = 0
SCAN
  nTotal = nTotal + cnt
  IF id < 1 OR id > RECCOUNT()
    nBad = nBad + 1
  ELSE
    IF aSeen[id]
      nBad = nBad + 1
    ENDIF
    aSeen[id] = .T.
  ENDIF
ENDSCAN
? nTotal, nBad
