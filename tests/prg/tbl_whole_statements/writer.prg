* Until the file "stop" appears: appends a blank record and gives it a code
* in a second statement, and gives random records a new code or a blank one
* under their record locks.
LOCAL nRecord
USE ws SHARED
RAND(VAL(GETENV("TBL_WORKER")) * 7919 + 1)
DO WHILE !FILE("stop")
  APPEND BLANK
  REPLACE code WITH "c" + STR(id * 7919 % 100003, 8)
  UNLOCK
  nRecord = INT(RAND() * RECCOUNT()) + 1
  GO nRecord
  IF LOCK()
    REPLACE code WITH IIF(RAND() < 0.3, "", "c" + STR(INT(RAND() * 100003), 8))
    REPLACE n WITH n + 1
    UNLOCK
  ENDIF
ENDDO
