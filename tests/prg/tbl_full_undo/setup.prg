* The table of one case (UNDO_CASE): "append", t with 100 records, a tag on
* its autoincrement id and two on a name whose keys share little, so that
* the index file is larger than the table; "memo", m with 20 memo values
* of 1000 bytes. Prints "R <recno> <name>" for each record of t.
LOCAL cCase, k, j, cName
cCase = GETENV("UNDO_CASE")
IF cCase == "memo"
  CREATE TABLE m (id I, notes M)
  FOR k = 1 TO 20
    APPEND BLANK
    REPLACE id WITH k
    REPLACE notes WITH REPLICATE(CHR(64 + k), 1000)
  ENDFOR
ELSE
  CREATE TABLE t (id I AUTOINC, name C(40), note C(10))
  INDEX ON id TAG id
  INDEX ON name TAG name
  INDEX ON RIGHT(name, 20) TAG tail
  FOR k = 1 TO 100
    APPEND BLANK
    cName = ""
    FOR j = 1 TO 10
      cName = cName + STR((k * j * 7919) % 9973, 4)
    ENDFOR
    REPLACE name WITH cName
    ? "R", RECNO(), ALLTRIM(name)
  ENDFOR
ENDIF
USE
