* One of two processes sharing the table: appends records and increments
* the counter of random records, each under the record's lock. Prints how
* many increments it made.
LOCAL i, nRecord, nDone
USE counters SHARED
RAND(VAL(GETENV("TBL_WORKER")) * 7919 + 1)
nDone = 0
FOR i = 1 TO 5000
  APPEND BLANK
  UNLOCK
  nRecord = INT(RAND() * RECCOUNT()) + 1
  GO nRecord
  DO WHILE !LOCK()
  ENDDO
  REPLACE cnt WITH cnt + 1
  UNLOCK
  nDone = nDone + 1
ENDFOR
? nDone
