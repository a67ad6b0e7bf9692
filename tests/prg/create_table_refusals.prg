* What no table file can hold is refused before anything is written, with
* the error that names the cause: a code page no table can be marked with,
* and a record longer than the header can describe.
LOCAL cols, i, cmd
TRY
   CREATE TABLE paged CODEPAGE=12345 (a C(10))
CATCH TO oops
   ? "code page", oops.ErrorNo, oops.Message
ENDTRY
? "file left", FILE("paged.dbf")

cols = ""
FOR i = 1 TO 300
   cols = cols + IIF(i > 1, ", ", "") + "f" + LTRIM(STR(i)) + " C(254)"
ENDFOR
cmd = "CREATE TABLE wide (" + cols + ")"
TRY
   &cmd
CATCH TO oops
   ? "record", oops.ErrorNo, oops.Message
ENDTRY
? "file left", FILE("wide.dbf")

* The widest record that fits is still made.
cols = ""
FOR i = 1 TO 257
   cols = cols + IIF(i > 1, ", ", "") + "f" + LTRIM(STR(i)) + " C(254)"
ENDFOR
cmd = "CREATE TABLE fits (" + cols + ", last C(254))"
&cmd
LOCAL ARRAY fields(1)
? "fits", AFIELDS(fields)
APPEND BLANK
REPLACE last WITH "end"
? RECCOUNT(), TRIM(last)
