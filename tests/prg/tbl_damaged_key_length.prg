* A numeric tag whose header says its keys are shorter than the 8 bytes a
* number's key takes is damage: a change refused for it is error 2066, and
* the refused change, memo value included, leaves every file as it was.
CREATE TABLE t (n N(8,2), m M)
INDEX ON n TAG n
APPEND BLANK
REPLACE n WITH 5
REPLACE m WITH "hello"
USE

LOCAL cdx, off, found
cdx = FILETOSTR("t.cdx")
found = 0
FOR off = 0 TO LEN(cdx) - 1024 STEP 512
   IF UPPER(SUBSTR(cdx, off + 513, 2)) == "N" + CHR(0) AND ASC(SUBSTR(cdx, off + 13, 1)) = 8
      cdx = LEFT(cdx, off + 12) + CHR(4) + SUBSTR(cdx, off + 14)
      found = found + 1
   ENDIF
ENDFOR
? "tag headers damaged:", found
STRTOFILE(cdx, "t.cdx")

LOCAL before
before = TABLEFILES()
USE t
TRY
   REPLACE m WITH REPLICATE("x", 300)
CATCH TO e
   ? e.ErrorNo
ENDTRY
TRY
   APPEND BLANK
   REPLACE m WITH "more"
CATCH TO e
   ? e.ErrorNo
ENDTRY
GO 1
? RECCOUNT(), m
USE
? "files unchanged:", TABLEFILES() == before

FUNCTION TABLEFILES()
   RETURN FILETOSTR("t.dbf") + "|" + FILETOSTR("t.fpt") + "|" + FILETOSTR("t.cdx")
ENDFUNC
