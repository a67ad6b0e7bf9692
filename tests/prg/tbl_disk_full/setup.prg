* The table every case writes to: an integer key, a name and a memo, with
* tags on the key and on the name, and 2000 records.
LOCAL k
CREATE TABLE t (id I, name C(40), m M)
INDEX ON id TAG id
INDEX ON UPPER(name) TAG name
FOR k = 1 TO 2000
  APPEND BLANK
  REPLACE id WITH k
  REPLACE name WITH "record " + LTRIM(STR(k))
  REPLACE m WITH "memo " + LTRIM(STR(k))
ENDFOR
USE
