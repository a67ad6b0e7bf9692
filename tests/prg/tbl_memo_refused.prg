* A REPLACE of a memo that the table's tags refuse, because another field's
* descriptor is damaged and the key of a tag on it can no longer be built,
* leaves the memo file byte for byte as it was and the record with its old
* value.
CREATE TABLE t (c C(5), m M, n N(5))
APPEND BLANK
REPLACE c WITH "abc"
REPLACE m WITH "first"
INDEX ON c TAG c
USE
sound = FILETOSTR("t.dbf")
* The type byte of c, the key of tag c.
Attempt(44, "N")

PROCEDURE Attempt(at, type)
  STRTOFILE(LEFT(sound, at - 1) + type + SUBSTR(sound, at + 1), "t.dbf")
  memo = FILETOSTR("t.fpt")
  USE t EXCLUSIVE
  TRY
    REPLACE m WITH "second value"
    ? "replaced"
  CATCH TO e
    ? "refused", e.ErrorNo
  ENDTRY
  ? m
  USE
  ? FILETOSTR("t.fpt") == memo
ENDPROC
