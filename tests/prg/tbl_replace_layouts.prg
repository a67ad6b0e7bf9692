* REPLACE and alias.field by name while the table's fields change under
* the same statements: a field that moves when one before it is dropped, a
* name that is no field until a column of that name is added, a table of
* more fields than a statement site sees at once, and an alias reused for
* a table with its fields in another order.
LOCAL n, s, i, aF
CREATE TABLE rla (a I, b I, c I)
APPEND BLANK
SetC(3)
? "before:", a, b, c
ALTER TABLE rla DROP COLUMN a
Try("c after the drop", "SetC(4)")
? "c moved:", AFIELDS(aF), b, c
Try("before added", "SetNew(1)")
ALTER TABLE rla ADD COLUMN newf I
Try("added", "SetNew(7)")
? "added:", newf, c
ALTER TABLE rla DROP COLUMN newf
Try("after dropped", "SetNew(8)")
? "left:", AFIELDS(aF), b, c
rla.c = 9
? "by alias:", rla.c, c
ALTER TABLE rla DROP COLUMN b
Try("by alias", "rla.c = 10")
? "by alias after the drop:", rla.c, AFIELDS(aF)
USE

* Twelve fields written and read back in turns, twice over.
CREATE TABLE rlb (f1 I, f2 I, f3 I, f4 I, f5 I, f6 I, f7 I, f8 I, f9 I, f10 I, f11 I, f12 I)
APPEND BLANK
FOR n = 1 TO 2
    REPLACE f1 WITH 1 * n
    REPLACE f2 WITH 2 * n
    REPLACE f3 WITH 3 * n
    REPLACE f4 WITH 4 * n
    REPLACE f5 WITH 5 * n
    REPLACE f6 WITH 6 * n
    REPLACE f7 WITH 7 * n
    REPLACE f8 WITH 8 * n
    REPLACE f9 WITH 9 * n
    REPLACE f10 WITH 10 * n
    REPLACE f11 WITH 11 * n
    REPLACE f12 WITH 12 * n
    s = ""
    FOR i = 1 TO 12
        s = s + TRANSFORM(EVALUATE("rlb.f" + TRANSFORM(i))) + " "
    ENDFOR
    ? "pass", n, ":", s
ENDFOR
USE

* One alias for two tables whose fields lie in another order.
CREATE TABLE rlc (x I, y C(4))
APPEND BLANK
USE
CREATE TABLE rld (y C(4), z I, x I)
APPEND BLANK
USE
USE rlc ALIAS same
SetXY(1, "one")
? "rlc:", x, y, same.x
USE rld ALIAS same
SetXY(2, "two")
? "rld:", x, y, z, same.x
USE

PROCEDURE SetC(v)
    REPLACE c WITH v
ENDPROC

PROCEDURE SetNew(v)
    REPLACE newf WITH v
ENDPROC

PROCEDURE SetXY(v, t)
    REPLACE x WITH v
    REPLACE y WITH t
    same.x = same.x + 100
ENDPROC

PROCEDURE Try(label, statement)
    TRY
        &statement
        ? label + ": no error"
    CATCH TO e
        ? label + ":", e.ErrorNo, e.Message
    ENDTRY
ENDPROC
