* Bulk append: TARVOKIT_BENCH_ROWS records of eleven fields into orders,
* one APPEND BLANK and a REPLACE per field each, or, when
* TARVOKIT_BENCH_GATHER is 1, one APPEND BLANK and one GATHER of the whole
* row (one commit of the row's values). The table is opened SHARED when
* TARVOKIT_BENCH_SHARED is 1, each record then followed by UNLOCK;
* EXCLUSIVE otherwise. When TARVOKIT_BENCH_NAMES is 1 each record's name
* is its own ("Name " and a number through TRANSFORM), so that a tag on
* UPPER(name) takes its keys all over the tree rather than at one end.
LOCAL i, nRows, nCust, dDay, tStamp, lGather, lNames, aRow[11]
nRows = VAL(GETENV("TARVOKIT_BENCH_ROWS"))
nCust = VAL(GETENV("TARVOKIT_BENCH_CUST"))
dDay = DATE()
tStamp = DATETIME()
IF GETENV("TARVOKIT_BENCH_SHARED") = "1"
  USE orders SHARED
ELSE
  USE orders EXCLUSIVE
ENDIF
lGather = GETENV("TARVOKIT_BENCH_GATHER") = "1"
lNames = GETENV("TARVOKIT_BENCH_NAMES") = "1"
IF lGather
  aRow[3] = "a customer name"
  aRow[4] = "a city"
  aRow[5] = 1234.5
  aRow[6] = 7
  aRow[7] = $1250
  aRow[8] = dDay
  aRow[9] = tStamp
ENDIF
FOR i = 1 TO nRows
  IF lGather
    aRow[1] = i
    aRow[2] = "C-" + PADL(LTRIM(STR(i * 7919 % 1000003)), 7, "0")
    aRow[10] = i % 2 = 1
    aRow[11] = i * 7919 % nCust + 1
    APPEND BLANK
    GATHER FROM aRow
    UNLOCK
    LOOP
  ENDIF
  APPEND BLANK
  REPLACE id WITH i
  REPLACE code WITH "C-" + PADL(LTRIM(STR(i * 7919 % 1000003)), 7, "0")
  REPLACE name WITH IIF(lNames, "Name " + TRANSFORM(i * 7919 % 1000003), "a customer name")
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
