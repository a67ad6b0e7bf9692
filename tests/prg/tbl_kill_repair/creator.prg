* A writer that makes a table again and again until it is killed: each
* round creates "fresh" over the one before, with a memo field, appends a
* record, closes it and writes "C <round>" to creates.log.
LOCAL k
k = 0
DO WHILE .T.
  k = k + 1
  CREATE TABLE fresh (id I AUTOINC, name C(12), note M)
  APPEND BLANK
  REPLACE name WITH "c" + LTRIM(STR(k))
  REPLACE note WITH "memo of round " + LTRIM(STR(k))
  USE
  STRTOFILE("C " + LTRIM(STR(k)) + CHR(10), "creates.log", .T.)
ENDDO
