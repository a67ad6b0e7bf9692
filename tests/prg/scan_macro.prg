* SCAN with a macro condition: the loop starts from the first record
* unless REST is given, visits the records the condition holds for, and
* needs a table.
CREATE TABLE s (n I)
FOR i = 1 TO 3
   APPEND BLANK
   REPLACE n WITH i
ENDFOR
c = "n <> 2"
GO BOTTOM
SCAN FOR &c
   ? n
ENDSCAN
GO 2
SCAN REST FOR &c
   ? "rest", n
ENDSCAN
USE
TRY
   SCAN FOR &c
   ENDSCAN
CATCH TO e
   ? e.ErrorNo
ENDTRY
