* Changes the key of random records GROWTH_CHANGES times (for ever when 0),
* the table opened SHARED (with record locks) or EXCLUSIVE as GROWTH_MODE
* says, and logs "C <count>" every 50 changes.
LOCAL i, nWidth, nChanges
nWidth = VAL(GETENV("GROWTH_WIDTH"))
nChanges = VAL(GETENV("GROWTH_CHANGES"))
IF GETENV("GROWTH_MODE") == "S"
  USE growth SHARED
ELSE
  USE growth EXCLUSIVE
ENDIF
RAND(VAL(GETENV("GROWTH_SEED")))
i = 0
DO WHILE nChanges = 0 OR i < nChanges
  i = i + 1
  GO 1 + INT(RAND() * RECCOUNT())
  DO WHILE !LOCK()
  ENDDO
  REPLACE k WITH TRANSFORM(RAND()) + REPLICATE("y", INT(RAND() * nWidth))
  UNLOCK
  IF i % 50 = 0
    STRTOFILE("C " + TRANSFORM(i) + CHR(10), "changes.log", .T.)
  ENDIF
ENDDO
USE
