* A table of 1000 records with a tag, for another program to cut short.
LOCAL k
CREATE TABLE t (id I, name C(40))
INDEX ON id TAG id
FOR k = 1 TO 1000
  APPEND BLANK
  REPLACE id WITH k
  REPLACE name WITH "record " + LTRIM(STR(k))
ENDFOR
USE
