* Until the file "stop" appears: appends a blank record and gives it a code
* in a second statement, and gives random records a new code or a blank one
* and one more count under their record locks. Prints "appended <n>
* counted <n>" at the end.
LOCAL nRecord, nAppended, nCounted
USE ws SHARED
RAND(VAL(GETENV("TBL_WORKER")) * 7919 + 1)
STORE 0 TO nAppended, nCounted
DO WHILE !FILE("stop")
  APPEND BLANK
  REPLACE code WITH "c" + STR(id * 7919 % 100003, 8)
  UNLOCK
  nAppended = nAppended + 1
  nRecord = INT(RAND() * RECCOUNT()) + 1
  GO nRecord
  IF LOCK()
    REPLACE code WITH IIF(RAND() < 0.3, "", "c" + STR(INT(RAND() * 100003), 8))
    REPLACE n WITH n + 1
    UNLOCK
    nCounted = nCounted + 1
  ENDIF
ENDDO
? "appended", nAppended, "counted", nCounted
