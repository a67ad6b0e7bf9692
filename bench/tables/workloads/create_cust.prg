* Set-up of the report workload (not timed): the related table cust of
* TARVOKIT_BENCH_ROWS records, a tag on its ID.
LOCAL i, nRows
nRows = VAL(GETENV("TARVOKIT_BENCH_ROWS"))
CREATE TABLE cust (id I, name C(30), balance N(12,2))
FOR i = 1 TO nRows
  APPEND BLANK
  REPLACE id WITH i
  REPLACE name WITH "a related name"
  REPLACE balance WITH i % 100
ENDFOR
INDEX ON id TAG id
? "rows", RECCOUNT()
USE
