* A writer that runs until it is killed: it appends records and changes
* random ones under their record locks, and after each append it has seen
* committed writes "A <id>" to commits.log. With KILL_EXCLUSIVE set to 1
* it holds the table EXCLUSIVE (its locks then always granted).
LOCAL k, nId
IF GETENV("KILL_EXCLUSIVE") == "1"
  USE kills EXCLUSIVE
ELSE
  USE kills SHARED
ENDIF
RAND(VAL(GETENV("KILL_SEED")))
k = 0
DO WHILE .T.
  k = k + 1
  IF RECCOUNT() < 20 OR RAND() < 0.6
    APPEND BLANK
    REPLACE name WITH "n" + LTRIM(STR(k))
    REPLACE n WITH INT(RAND() * 1000)
    nId = id
    UNLOCK
    STRTOFILE("A " + LTRIM(STR(nId)) + CHR(10), "commits.log", .T.)
  ELSE
    GO INT(RAND() * RECCOUNT()) + 1
    DO WHILE !LOCK()
    ENDDO
    REPLACE n WITH n + 1
    REPLACE name WITH "u" + LTRIM(STR(k))
    UNLOCK
  ENDIF
ENDDO
