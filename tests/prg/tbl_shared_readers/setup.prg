* The shared table: 500 seed records and a tag whose keys spread the
* records over the whole tag; a record's key is fixed when it is appended.
LOCAL i
CREATE TABLE rw (id I AUTOINC, hits I)
FOR i = 1 TO 500
  APPEND BLANK
ENDFOR
INDEX ON STR(id % 97, 3) + STR(id, 8) TAG k
USE
