* SEEK of TARVOKIT_BENCH_SEEKS random existing ID keys on the ID tag, the
* QTY field of each record found read.
LOCAL i, nRows, nSeeks, nFound, nSum
USE orders EXCLUSIVE
SET ORDER TO id
nRows = RECCOUNT()
nSeeks = VAL(GETENV("TARVOKIT_BENCH_SEEKS"))
RAND(1)
nFound = 0
nSum = 0
FOR i = 1 TO nSeeks
  SEEK INT(RAND() * nRows) + 1
  IF FOUND()
    nFound = nFound + 1
    nSum = nSum + qty
  ENDIF
ENDFOR
? "found", nFound
