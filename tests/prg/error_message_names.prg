* Errors whose message has a place for a name give it: the field, the
* table file, the file or program.
LOCAL e
CREATE TABLE held (a N(3))
USE
USE held EXCLUSIVE
APPEND BLANK
Show([REPLACE nosuch WITH 1])
Show([held.nosuch = 1])
Show([? held.nosuch])
Show([USE held EXCLUSIVE IN 0 AGAIN])
Show([USE held SHARED IN 0 AGAIN])
Show([DROP TABLE held])
Show([? FTIME("nosuch.txt")])
STRTOFILE("FUNCTION f" + CHR(10) + "ENDFUNC" + CHR(10), "nomain.prg")
Show([DO nomain])

PROCEDURE Show(statement)
   LOCAL e
   TRY
      &statement
      ? statement, "ran"
   CATCH TO e
      ? statement, "->", e.ErrorNo, e.Message
   ENDTRY
ENDPROC
