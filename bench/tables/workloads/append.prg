* Bulk append: TARVOKIT_BENCH_ROWS records of eleven fields into orders,
* one APPEND BLANK and a REPLACE per field each. The table is opened SHARED
* when TARVOKIT_BENCH_SHARED is 1, each record then committed by UNLOCK;
* EXCLUSIVE otherwise.
LOCAL i, nRows, nCust, dDay, tStamp
nRows = VAL(GETENV("TARVOKIT_BENCH_ROWS"))
nCust = VAL(GETENV("TARVOKIT_BENCH_CUST"))
dDay = DATE()
tStamp = DATETIME()
IF GETENV("TARVOKIT_BENCH_SHARED") = "1"
  USE orders SHARED
ELSE
  USE orders EXCLUSIVE
ENDIF
FOR i = 1 TO nRows
  APPEND BLANK
  REPLACE id WITH i
  REPLACE code WITH "C-" + PADL(LTRIM(STR(i * 7919 % 1000003)), 7, "0")
  REPLACE name WITH "a customer name"
  REPLACE city WITH "a city"
  REPLACE amount WITH 1234.5
  REPLACE qty WITH 7
  REPLACE price WITH $1250
  REPLACE day WITH dDay
  REPLACE stamp WITH tStamp
  REPLACE flag WITH i % 2 = 1
  REPLACE cust WITH i * 7919 % nCust + 1
  UNLOCK
ENDFOR
? "rows", RECCOUNT()
