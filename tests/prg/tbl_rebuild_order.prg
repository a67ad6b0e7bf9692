* After PACK, ZAP and ALTER TABLE the table is as one opened anew: no
* controlling order and the first record current, for a cursor as for a
* table on disk, whichever tag was the order before and whichever was
* built last. SET ORDER TO chooses a tag again.
LOCAL aStatement[4], i
aStatement[1] = "PACK"
aStatement[2] = "ALTER TABLE t ADD COLUMN extra I"
aStatement[3] = "ALTER TABLE t DROP COLUMN extra"
aStatement[4] = "ZAP"
CREATE TABLE t (name C(10), n I)
Fill()
USE
CREATE CURSOR t (name C(10), n I)
Fill()
? "cursor"
FOR i = 1 TO 4
   Rebuild(aStatement[i])
ENDFOR
USE
USE t EXCLUSIVE
? "table on disk"
FOR i = 1 TO 4
   Rebuild(aStatement[i])
ENDFOR
USE

PROCEDURE Fill()
   LOCAL i
   FOR i = 1 TO 3
      APPEND BLANK
      REPLACE name WITH CHR(ASC("a") + i - 1)
      REPLACE n WITH i
   ENDFOR
   GO 2
   DELETE
   INDEX ON name TAG byname
   INDEX ON n TAG byn DESCENDING
ENDPROC

PROCEDURE Rebuild(cStatement)
   LOCAL cLine
   SET ORDER TO byname
   GO BOTTOM
   &cStatement
   cLine = PADR(cStatement, 34) + "order [" + ORDER() + "] recno " + TRANSFORM(RECNO()) + ;
      " of " + TRANSFORM(RECCOUNT())
   SET ORDER TO byname
   GO BOTTOM
   ? cLine + " | " + ORDER() + " bottom " + TRANSFORM(RECNO())
ENDPROC
