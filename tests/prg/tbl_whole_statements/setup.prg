* The shared table: seed records with a code each, a tag over every record
* and one over the records whose code is not blank.
LOCAL i, nSeed
nSeed = VAL(GETENV("TBL_SEED_RECORDS"))
CREATE TABLE ws (id I AUTOINC, code C(10), n I)
FOR i = 1 TO nSeed
  APPEND BLANK
  REPLACE code WITH "c" + STR(i * 7919 % 100003, 8)
ENDFOR
INDEX ON STR(id, 8) TAG k
INDEX ON code TAG code FOR !EMPTY(code)
USE
