* A record appended to a table open EXCLUSIVE has its blank keys in every
* tag whatever looks at the tags before a REPLACE moves them, and once
* only: each case appends a blank record to a table of three, does one
* thing, and walks every tag (the record numbers in the tag's order). A
* REPLACE then moves the key from the blank entry to the new one, and a
* change refused by a candidate tag leaves the blank entries as they were.
? "-- SEEK of the blank key"
Fresh("seek")
SET ORDER TO id
SEEK 0
? FOUND(), RECNO()
Walk()

? "-- GO TOP and GO BOTTOM in tag order"
Fresh("ends")
SET ORDER TO nm
GO TOP
? RECNO()
SET ORDER TO id DESCENDING
GO BOTTOM
? RECNO()
Walk()

? "-- a second APPEND BLANK (after a REPLACE of another tag's field)"
Fresh("second")
REPLACE code WITH "z"
APPEND BLANK
Walk()

? "-- DELETE TAG"
Fresh("deltag")
DELETE TAG nm
Walk()

? "-- REINDEX"
Fresh("reindex")
REINDEX
Walk()

? "-- PACK"
Fresh("pack")
PACK
Walk()

? "-- USE and open again"
Fresh("reopen")
USE
USE reopen EXCLUSIVE
Walk()

? "-- REPLACE moves the keys"
Fresh("moved")
REPLACE id WITH 40
REPLACE name WITH "D"
Walk()
SET ORDER TO id
SEEK 0
? FOUND()
SET ORDER TO
USE
USE moved EXCLUSIVE
Walk()

? "-- a change refused by the candidate tag"
Fresh("refused")
LOCAL aRow[3]
aRow[1] = 40
aRow[2] = "D"
aRow[3] = "a"
TRY
  GATHER FROM aRow
CATCH TO oErr
  ? oErr.Message
ENDTRY
? RECNO(), id, "[" + name + "]"
Walk()
USE
USE refused EXCLUSIVE
Walk()

? "-- a change of another record refused after its check put the blank keys in"
Fresh("other")
GO 1
aRow[1] = 15
aRow[2] = "Z"
aRow[3] = "b"
TRY
  GATHER FROM aRow
CATCH TO oErr
  ? oErr.Message
ENDTRY
? RECNO(), id, "[" + name + "]"
Walk()
USE
USE other EXCLUSIVE
Walk()

PROCEDURE Fresh(cName)
  LOCAL i
  CREATE TABLE (cName) (id I, name C(10), code C(4))
  INDEX ON id TAG id
  INDEX ON UPPER(name) TAG nm
  INDEX ON code TAG code CANDIDATE
  FOR i = 1 TO 3
    APPEND BLANK
    REPLACE id WITH i * 10
    REPLACE name WITH CHR(64 + i)
    REPLACE code WITH CHR(96 + i)
  ENDFOR
  USE
  USE (cName) EXCLUSIVE
  APPEND BLANK
ENDPROC

PROCEDURE Walk
  LOCAL aTags[1], cTag, cOrder, nTag
  FOR nTag = 1 TO ATAGINFO(aTags)
    cTag = aTags[nTag, 1]
    SET ORDER TO (cTag)
    cOrder = ""
    GO TOP
    DO WHILE !EOF()
      cOrder = cOrder + " " + LTRIM(STR(RECNO()))
      SKIP
    ENDDO
    ? "  " + LOWER(cTag) + ":" + cOrder
  ENDFOR
  SET ORDER TO
ENDPROC
