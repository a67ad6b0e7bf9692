* Fields reached through the alias of their work area: alias.field and
* alias->field read any open area, not only the current one, and write
* where the table allows it; an unknown field or alias fails by number.
LOCAL e, i
CREATE TABLE lines (id I, qty N(6,2), note C(8))
FOR i = 1 TO 3
    APPEND BLANK
    REPLACE id WITH i
    REPLACE qty WITH i * 1.5
    REPLACE note WITH "line" + STR(i, 1)
ENDFOR
CREATE TABLE orders (id I, note C(8))
FOR i = 1 TO 2
    APPEND BLANK
    REPLACE id WITH 10 * i
    REPLACE note WITH "order" + STR(i, 1)
ENDFOR
GO TOP
GO TOP IN lines
? ALIAS(), orders.id, orders->note, lines.id, lines->qty, lines.note, note
* A SCAN over one area reading the other by alias as it moves it.
SCAN
    SKIP 1 IN lines
    ? id, note, lines.id, lines->note, lines.qty * 2, RECNO("lines")
ENDSCAN
* Writes through the alias, in the current and in the other area.
GO TOP
orders.note = "changed"
lines->qty = 9.25
? ALIAS(), note, orders.note, lines.qty, RECNO("lines")
SELECT lines
? ALIAS(), qty, orders->note
SELECT orders
* Each write is committed at once: it outlives a move away and back.
GO BOTTOM
GO TOP
GO 1 IN lines
GO 3 IN lines
? orders.note, lines.qty
* An unknown field read is 1734, written 12; an alias of no open area 12.
TRY
    ? lines.nosuch
CATCH TO e
    ? "read", e.ErrorNo, e.Message
ENDTRY
TRY
    lines.nosuch = 1
CATCH TO e
    ? "write", e.ErrorNo, e.Message
ENDTRY
TRY
    ? closed.id
CATCH TO e
    ? "no area", e.ErrorNo, e.Message
ENDTRY
* An open alias comes before a variable of its name; M. reads variables only.
shadow()
? orders.id, "after the private"
TRY
    ? m.orders.id
CATCH TO e
    ? "m.", e.ErrorNo, e.Message
ENDTRY
before_local()
? orders.note
USE IN lines
TRY
    ? lines.id
CATCH TO e
    ? "closed", e.ErrorNo, e.Message
ENDTRY
* The cursor's own expressions name areas by alias too: a filter, a
* LOCATE condition and an index key.
CREATE TABLE lim (n I)
APPEND BLANK
REPLACE n WITH 2
CREATE TABLE nums (n I)
FOR i = 1 TO 5
    APPEND BLANK
    REPLACE n WITH i
ENDFOR
SET FILTER TO n > lim.n
GO TOP
? n
LOCATE FOR nums.n = lim->n + 2
? n, FOUND()
SET FILTER TO
INDEX ON nums.n * -1 TAG neg
GO TOP
? n

PROCEDURE shadow
    PRIVATE orders
    orders = CREATEOBJECT("Empty")
    ADDPROPERTY(orders, "id", -1)
    ? orders.id, m.orders.id, orders->id
    peek()
ENDPROC

PROCEDURE peek
    ? orders.id, "in a callee"
ENDPROC

* A LOCAL of the alias's name does not hide the alias: writes and reads
* through the name reach the field.
PROCEDURE before_local
    orders.note = "byalias"
    ? orders.note
    LOCAL orders
    orders = CREATEOBJECT("Empty")
    ADDPROPERTY(orders, "note", "object")
    orders.note = "written"
    ? orders.note
ENDPROC
