* The table benchmark from the language: SCAN ... ENDSCAN over the whole
* table adding up its ID field, then random SEEKs on the ID tag. The
* table's path and the number of seeks come in the environment
* (TARVOKIT_BENCH_TABLE, TARVOKIT_BENCH_SEEKS); prints "scan SECONDS SUM"
* and "seek SECONDS FOUND" for bench_tables to show beside its own figures.
* The seeks run twice and the second pass is timed: the first fills the
* index's node cache, as the first of bench_tables' own two passes does.
LOCAL nCount, nSeeks, nStart, nSum, nFound, nScan, i, nPass
USE (GETENV("TARVOKIT_BENCH_TABLE")) EXCLUSIVE
nCount = RECCOUNT()
nSeeks = VAL(GETENV("TARVOKIT_BENCH_SEEKS"))
nSum = 0
nStart = SECONDS()
SCAN
  nSum = nSum + id
ENDSCAN
nScan = SECONDS() - nStart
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
? "scan", nScan, nSum
? "seek", SECONDS() - nStart, nFound
