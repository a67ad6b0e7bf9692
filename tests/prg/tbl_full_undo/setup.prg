* The table of one case (UNDO_CASE): "append", t with 100 records, a tag on
* its autoincrement id and two on a name whose keys share little, so that
* the index file is larger than the table ("change": names that share
* much, so that its changes grow the index); "memo", m with 20 memo values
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
    IF cCase == "change"
      * Names that share most of their bytes, stored in a few each: the
      * changes' names, which share little, need several times the room.
      cName = PADL(LTRIM(STR(k * 7919)), 40, "z")
    ELSE
      cName = ""
      FOR j = 1 TO 10
        cName = cName + STR((k * j * 7919) % 9973, 4)
      ENDFOR
    ENDIF
    REPLACE name WITH cName
    ? "R", RECNO(), ALLTRIM(name)
  ENDFOR
ENDIF
USE
