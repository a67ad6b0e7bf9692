* A GATHER refused part way (a read-only autoincrement field, a value of
* the wrong type) changes nothing: the fields before the refused one show
* their old values at once, and the record stored, read again after a
* move and after the table is opened again, is the same. Every form:
* FROM an array, MEMVAR, NAME, with and without MEMO.
CREATE TABLE g (name C(10), qty N(5), note M, id I AUTOINC)
APPEND BLANK
REPLACE name WITH "first"
REPLACE qty WITH 1
REPLACE note WITH "old note"
Show("before")
PRIVATE a, o
DIMENSION a[4]
a[1] = "array"
a[2] = 5
a[3] = "array note"
a[4] = 99
Attempt("GATHER FROM a MEMO")
a[2] = "five"
a[4] = 1
Attempt("GATHER FROM a MEMO")
PRIVATE name, id, qty, note
name = "memvar"
qty = 6
note = "memvar note"
id = 99
Attempt("GATHER MEMVAR MEMO")
qty = "six"
Attempt("GATHER MEMVAR")
SCATTER NAME o MEMO
o.name = "object"
o.qty = 7
o.note = "object note"
o.id = 99
Attempt("GATHER NAME o MEMO")
o.qty = .T.
Attempt("GATHER NAME o")
USE
USE g
Show("opened again")
* With AutoIncError off the read-only field is passed over and the rest
* of the GATHER is stored.
CURSORSETPROP("AutoIncError", .F.)
a[1] = "kept"
a[2] = 8
a[4] = 99
Attempt("GATHER FROM a MEMO")

PROCEDURE Attempt(cStatement)
   TRY
      &cStatement
      ? PADR(cStatement, 20), "done"
   CATCH TO e
      ? PADR(cStatement, 20), "error", e.ErrorNo
   ENDTRY
   Show("shown")
   GO TOP
   Show("stored")
ENDPROC

PROCEDURE Show(cWhat)
   ? "   " + PADR(cWhat, 14), g.name, g.qty, g.note, g.id
ENDPROC
