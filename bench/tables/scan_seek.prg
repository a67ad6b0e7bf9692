* The table benchmark from the language: SCAN ... ENDSCAN over the whole
* table adding up its ID field (the best of three passes of ten scans, a
* tenth of the pass counted: one scan takes about as long as SECONDS()'s
* millisecond), then random SEEKs on the ID tag, then N
* each of an empty FOR loop, SKIP in record order, GO to a record number,
* 10 * N reads of the ID field into a variable beside as many turns of an
* empty loop, and N REPLACEs of the QTY field (the best of three passes). The table's path, the number of seeks and N come in the
* environment (TARVOKIT_BENCH_TABLE, TARVOKIT_BENCH_SEEKS,
* TARVOKIT_BENCH_STATEMENTS); prints "scan SECONDS SUM", "seek SECONDS FOUND"
* and one "NAME SECONDS" line per statement ("read SECONDS LOOP-SECONDS")
* for bench_tables to show
* beside the cursor's own figures.
* The seeks run twice and the second pass is timed: the first fills the
* index's node cache, as the first of bench_tables' own two passes does.
LOCAL nCount, nSeeks, nStart, nSum, nFound, nScan, i, nPass, nRound, x, nTimes, nReads, nLoopBest, nReadBest, nReplaceBest
USE (GETENV("TARVOKIT_BENCH_TABLE")) EXCLUSIVE
nCount = RECCOUNT()
nSeeks = VAL(GETENV("TARVOKIT_BENCH_SEEKS"))
FOR nPass = 1 TO 3
  nStart = SECONDS()
  FOR nRound = 1 TO 10
    nSum = 0
    SCAN
      nSum = nSum + id
    ENDSCAN
  ENDFOR
  x = (SECONDS() - nStart) / 10
  nScan = IIF(nPass = 1, x, MIN(nScan, x))
ENDFOR
SET ORDER TO id
FOR nPass = 1 TO 2
  RAND(1)
  nFound = 0
  nStart = SECONDS()
  FOR i = 1 TO nSeeks
    SEEK INT(RAND() * nCount) + 1
    IF FOUND()
      nFound = nFound + 1
    ENDIF
  ENDFOR
ENDFOR
? "scan", STR(nScan, 12, 6), nSum
? "seek", SECONDS() - nStart, nFound
SET ORDER TO
nTimes = VAL(GETENV("TARVOKIT_BENCH_STATEMENTS"))
nStart = SECONDS()
FOR i = 1 TO nTimes
ENDFOR
? "loop", SECONDS() - nStart
GO TOP
nStart = SECONDS()
FOR i = 1 TO nTimes
  SKIP
ENDFOR
? "skip", SECONDS() - nStart
nStart = SECONDS()
FOR i = 1 TO nTimes
  GO i
ENDFOR
? "go", SECONDS() - nStart
* A field read takes a few nanoseconds, under the resolution of SECONDS()
* over N: it and an empty loop run 10 * N turns each, three times over, and
* the best of each counts.
GO 1
nReads = nTimes * 10
FOR nPass = 1 TO 3
  nStart = SECONDS()
  FOR i = 1 TO nReads
  ENDFOR
  x = SECONDS() - nStart
  nLoopBest = IIF(nPass = 1, x, MIN(nLoopBest, x))
  nStart = SECONDS()
  FOR i = 1 TO nReads
    x = id
  ENDFOR
  x = SECONDS() - nStart
  nReadBest = IIF(nPass = 1, x, MIN(nReadBest, x))
ENDFOR
? "read", nReadBest, nLoopBest
* A REPLACE takes under a tenth of a microsecond: N of them run three
* times over, and the best pass counts, as for the reads.
FOR nPass = 1 TO 3
  nStart = SECONDS()
  FOR i = 1 TO nTimes
    REPLACE qty WITH i
  ENDFOR
  x = SECONDS() - nStart
  nReplaceBest = IIF(nPass = 1, x, MIN(nReplaceBest, x))
ENDFOR
? "replace", nReplaceBest
