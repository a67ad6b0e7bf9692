* SCAN and REPLACE while the tables under them change: a SCAN body that
* opens another table, with its fields in another order, in the scanned
* area; one that alters its own table; one REPLACE statement run against
* tables holding its field at different places, by the current area and by
* IN; and the errors REPLACE raises.
LOCAL n, t, aLayout
CREATE TABLE ssa (id I, qty I, name C(8))
FOR n = 1 TO 3
    APPEND BLANK
    REPLACE id WITH n
    REPLACE name WITH "a" + TRANSFORM(n)
ENDFOR
CREATE TABLE ssb (name C(8), note C(3), id I, qty I)
FOR n = 1 TO 4
    APPEND BLANK
    REPLACE id WITH 10 * n
    REPLACE name WITH "b" + TRANSFORM(n)
    REPLACE note WITH "n" + TRANSFORM(n)
ENDFOR
USE IN ssa
USE IN ssb
SELECT 1
USE ssa EXCLUSIVE

* The body opens ssb in the scanned area at the second record: the scan
* goes on in ssb, and the same REPLACE writes ssb's QTY from then on.
t = ""
SCAN
    t = t + TRANSFORM(id) + ":" + TRIM(name) + " "
    SetQty(id * 2)
    IF id = 2
        USE ssb EXCLUSIVE
    ENDIF
ENDSCAN
? "scanned:", t, "now", ALIAS(), "eof", EOF()
? "ssb:", Rows()
USE ssa EXCLUSIVE
? "ssa:", Rows()

* The body alters the scanned table: a column added before QTY and NAME
* dropped; the reads and the REPLACE follow the new layout.
t = ""
SCAN
    IF RECNO() = 1
        ALTER TABLE ssa ADD COLUMN extra C(2)
        ALTER TABLE ssa DROP COLUMN name
    ENDIF
    SetQty(id + 100)
    REPLACE extra WITH "x" + TRANSFORM(id)
    t = t + TRANSFORM(RECNO()) + ":" + TRANSFORM(AFIELDS(aLayout)) + " "
ENDSCAN
? "altered:", t
? "ssa after:", Rows()

* One statement for two tables taking turns, by the current area and by IN.
USE ssb IN 0 EXCLUSIVE
FOR n = 1 TO 4
    SELECT IIF(n % 2 = 0, "ssa", "ssb")
    GO 1
    SetQty(n)
    SetQtyIn(n * 10, IIF(n % 2 = 0, "ssb", "ssa"))
ENDFOR
SELECT ssa
GO 1
? "turns ssa:", id, qty, extra
SELECT ssb
GO 1
? "turns ssb:", id, qty, note, name

* A field named by an expression, and the errors, each with its message.
REPLACE ("qty") WITH 5
? "by expression:", qty
Try("no such field", "REPLACE nosuch WITH 1")
Try("type mismatch", "REPLACE qty WITH 'text'")
Try("no such field by IN", "REPLACE note WITH 'x' IN ssa")
Try("unknown alias", "REPLACE qty WITH 1 IN nosuch")
USE ssb NOUPDATE
Try("read-only", "REPLACE qty WITH 1")
SELECT 0
Try("no table open", "REPLACE qty WITH 1")
USE IN ssa
USE IN ssb

PROCEDURE SetQty(v)
    REPLACE qty WITH v
ENDPROC

PROCEDURE SetQtyIn(v, area)
    REPLACE qty WITH v IN (area)
ENDPROC

FUNCTION Rows()
    LOCAL s
    s = ""
    SCAN
        s = s + TRANSFORM(id) + "=" + TRANSFORM(qty) + " "
    ENDSCAN
    RETURN s
ENDFUNC

PROCEDURE Try(label, statement)
    TRY
        &statement
        ? label + ": no error"
    CATCH TO e
        ? label + ":", e.ErrorNo, e.Message
    ENDTRY
ENDPROC
