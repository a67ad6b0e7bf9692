* GO BOTTOM and GO TOP in a view with no record, in file order and in the
* order of a tag: an empty table, a FOR tag that takes no record, and
* SET FILTER and SET DELETED hiding every record, under ascending and
* descending tags. Where no record is, GO BOTTOM and GO TOP stand at both
* ends at once (RECNO() past the last record) and SKIP -1 raises 38; a
* view that hides every record ends GO BOTTOM at the beginning of file.
* The loops are bounded: each stops after 5 steps, which none needs.
CREATE CURSOR c (n I)
INDEX ON n TAG up
INDEX ON n TAG down DESCENDING
INDEX ON n TAG big FOR n > 100
Probe("empty", "")
Probe("empty", "up")
Probe("empty", "down")
Probe("empty", "up DESCENDING")
Probe("empty", "down ASCENDING")
FOR i = 1 TO 3
   APPEND BLANK
   REPLACE n WITH i
ENDFOR
Probe("for tag taking none", "big")
Probe("for tag taking none", "big DESCENDING")
SET FILTER TO n > 100
Probe("filter hiding all", "")
Probe("filter hiding all", "up")
Probe("filter hiding all", "down")
SET FILTER TO
SET ORDER TO
SCAN
   DELETE
ENDSCAN
SET DELETED ON
Probe("deleted hiding all", "")
Probe("deleted hiding all", "up")
Probe("deleted hiding all", "down")

PROCEDURE Probe(cWhat, cOrder)
   LOCAL nSteps, cLine
   IF EMPTY(cOrder)
      SET ORDER TO
   ELSE
      SET ORDER TO &cOrder
   ENDIF
   cLine = PADR(cWhat + ", " + IIF(EMPTY(cOrder), "no order", cOrder), 38)
   GO BOTTOM
   cLine = cLine + "bottom " + Ends()
   nSteps = 0
   DO WHILE !BOF() AND nSteps < 5
      nSteps = nSteps + 1
      SKIP -1
   ENDDO
   cLine = cLine + " back " + TRANSFORM(nSteps)
   TRY
      SKIP -1
      cLine = cLine + " skip -1 " + Ends()
   CATCH TO e
      cLine = cLine + " skip -1: " + TRANSFORM(e.ErrorNo)
   ENDTRY
   GO TOP
   cLine = cLine + " | top " + Ends()
   nSteps = 0
   DO WHILE !EOF() AND nSteps < 5
      nSteps = nSteps + 1
      SKIP
   ENDDO
   ? cLine + " on " + TRANSFORM(nSteps)
ENDPROC

FUNCTION Ends()
   RETURN IIF(BOF(), "B", "-") + IIF(EOF(), "E", "-") + TRANSFORM(RECNO())
ENDFUNC
