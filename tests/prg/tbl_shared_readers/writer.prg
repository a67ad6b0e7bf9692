* Appends records, and counts a hit on random records under their locks,
* until the file "stop" appears or it has appended 1,500.
LOCAL nRecord, nAppended
USE rw SHARED
RAND(VAL(GETENV("TBL_WORKER")) * 7919 + 1)
nAppended = 0
DO WHILE !FILE("stop") AND nAppended < 1500
  nAppended = nAppended + 1
  APPEND BLANK
  UNLOCK
  nRecord = INT(RAND() * RECCOUNT()) + 1
  GO nRecord
  IF LOCK()
    REPLACE hits WITH hits + 1
    UNLOCK
  ENDIF
ENDDO
