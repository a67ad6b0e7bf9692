* One of N processes sharing a table: appends 2,000 records (each
* committed alone) and after each append adds one to the shared counter in
* record 1 under that record's lock. Waits for the file "go" first, so the
* start of every process is left out of the time.
LOCAL i, nWorker
nWorker = VAL(GETENV("TBL_WORKER"))
USE shared_writers SHARED
DO WHILE !FILE("go")
  SLEEP(1)
ENDDO
FOR i = 1 TO 2000
  APPEND BLANK
  REPLACE who WITH nWorker
  REPLACE v WITH i
  UNLOCK
  GO 1
  DO WHILE !LOCK()
  ENDDO
  REPLACE v WITH v + 1
  UNLOCK
ENDFOR
