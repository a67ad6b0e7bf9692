* Appends 3000 records to the table opened EXCLUSIVE, whose tags' changes
* wait in memory until the close; says so in the file "ready", waits for the
* file "full" (the disk has no room left then) and, with MODE "use", closes
* the table with USE in a TRY; otherwise the program ends with it open.
USE t EXCLUSIVE
FOR i = 1 TO 3000
  APPEND BLANK
  REPLACE k WITH PADL(LTRIM(STR(i)), 10, "0")
  REPLACE n WITH 3001 - i
ENDFOR
STRTOFILE("x", "ready")
DO WHILE !FILE("full")
  SLEEP(5)
ENDDO
IF GETENV("MODE") == "use"
  TRY
    USE
    ? "closed"
  CATCH TO e
    ? "caught", e.ErrorNo
  ENDTRY
ENDIF
