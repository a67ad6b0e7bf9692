* GO with a record number from a program and the record step of SCAN ...
* ENDSCAN, each run by an operation of its own: the number's forms and
* errors, the work area GO acts on, and SCAN bodies that move, reorder,
* filter, close or reopen the table they scan.
LOCAL n, e, t, nMin, cName, aNumbers
CREATE CURSOR gs_items (id I, grp C(1), qty N(5))
FOR n = 1 TO 6
    APPEND BLANK
    REPLACE id WITH n
    REPLACE grp WITH IIF(n % 2 = 0, "e", "o")
    REPLACE qty WITH 10 * (7 - n)
ENDFOR
INDEX ON qty TAG qty
SET ORDER TO
CREATE CURSOR gs_other (id I)
APPEND BLANK
APPEND BLANK
SELECT gs_items

* The record number: integer, numeric with decimals, money, a variable,
* an expression, a string, .NULL., a date, negative, zero, past the end.
GO 3
? "integer:", RECNO()
GO 4.9
? "decimals:", RECNO()
n = VAL("2.2")
GO n
? "numeric variable:", RECNO()
n = 5
GO n
? "integer variable:", RECNO()
GO n - 4
? "expression:", RECNO()
GO RECORD 6
? "RECORD:", RECNO(), EOF()
DIMENSION aNumbers[7]
aNumbers[1] = "2"
aNumbers[2] = .NULL.
aNumbers[3] = DATE(2024, 1, 2)
aNumbers[4] = -1
aNumbers[5] = 0
aNumbers[6] = 7
aNumbers[7] = 2^40
FOR EACH t IN aNumbers
    TRY
        GO t
        ? "GO", t, "went to", RECNO()
    CATCH TO e
        ? "GO", t, "error", e.ErrorNo, "at", RECNO()
    ENDTRY
ENDFOR

* SKIP's count: none, integer, negative, numeric with decimals, a string,
* .NULL., 0, beyond 32 bits; past either end.
GO 1
SKIP
? "SKIP:", RECNO()
SKIP 2
? "SKIP 2:", RECNO()
SKIP -1
? "SKIP -1:", RECNO()
SKIP 1.8
? "SKIP 1.8:", RECNO()
n = -2
SKIP n
? "SKIP n:", RECNO()
aNumbers[1] = "1"
aNumbers[4] = 2^32
FOR EACH t IN aNumbers
    TRY
        SKIP t
        ? "SKIP", t, "went to", RECNO()
    CATCH TO e
        ? "SKIP", t, "error", e.ErrorNo, "at", RECNO()
    ENDTRY
ENDFOR
GO BOTTOM
SKIP
? "past the end:", RECNO(), EOF()
TRY
    SKIP
CATCH TO e
    ? "at the end:", e.ErrorNo, RECNO()
ENDTRY
GO TOP
SKIP -1
? "before the start:", RECNO(), BOF()
TRY
    SKIP -1
CATCH TO e
    ? "at the start:", e.ErrorNo, RECNO()
ENDTRY
SKIP 2 IN gs_other
? "SKIP IN other:", RECNO("gs_other"), EOF("gs_other"), "current", RECNO()
GO 1 IN gs_other

GO TOP
? "TOP:", RECNO()
GO BOTTOM
? "BOTTOM:", RECNO()

* IN names the area GO acts on; without IN it is the current one, whatever
* area the last GO ... IN named.
GO 2 IN gs_other
? "IN other:", RECNO("gs_other"), "current", ALIAS(), RECNO()
GO 1
? "current again:", RECNO(), RECNO("gs_other")
SELECT gs_other
GO 1
SELECT gs_items
? "each its own:", RECNO(), RECNO("gs_other")

* A filter and SET DELETED leave GO alone: it goes to the record asked for.
SET FILTER TO grp = "e"
GO 3
? "filter:", RECNO(), grp
SKIP
? "SKIP in the filter:", RECNO(), grp
SKIP -2
? "SKIP -2 in the filter:", RECNO(), grp, BOF()
SET FILTER TO
GO 4
DELETE
SET DELETED ON
GO 4
? "deleted:", RECNO(), DELETED()
GO 3
SKIP
? "SKIP over deleted:", RECNO()

* SCAN under SET DELETED: record 4 is left out; FOR reads a field and a
* memvar, WHILE stops the scan.
nMin = 20
t = ""
SCAN FOR qty >= nMin AND grp = "o"
    t = t + TRANSFORM(id) + " "
ENDSCAN
? "FOR field and memvar:", t, "eof", EOF()
t = ""
GO 2
SCAN WHILE id < 5
    t = t + TRANSFORM(id) + " "
ENDSCAN
? "WHILE:", t, "at", RECNO()
SET DELETED OFF
GO 4
RECALL

* The order changed inside the loop: the scan goes on in the new order
* from where it stands.
t = ""
SCAN
    t = t + TRANSFORM(id) + " "
    IF id = 3
        SET ORDER TO qty
    ENDIF
ENDSCAN
? "order set inside:", t
SET ORDER TO
t = ""
SET ORDER TO qty
SCAN
    t = t + TRANSFORM(id) + " "
    IF id = 3
        SET ORDER TO
    ENDIF
ENDSCAN
? "order dropped inside:", t
SET ORDER TO

* A body that skips to the end ends the loop; one that goes back runs it
* again from there; a filter set inside applies to the next step.
t = ""
SCAN
    t = t + TRANSFORM(id) + " "
    IF id = 2
        GO BOTTOM
    ENDIF
ENDSCAN
? "GO BOTTOM inside:", t
n = 0
t = ""
SCAN
    t = t + TRANSFORM(id) + " "
    n = n + 1
    IF id = 5 AND n < 7
        GO 2
    ENDIF
ENDSCAN
? "GO back inside:", t
t = ""
SCAN
    t = t + TRANSFORM(id) + " "
    IF id = 1
        SET FILTER TO grp = "e"
    ENDIF
ENDSCAN
SET FILTER TO
? "filter set inside:", t
TRY
    SCAN
        IF id = 6
            SKIP
        ENDIF
    ENDSCAN
CATCH TO e
    ? "SKIP past the end inside:", e.ErrorNo
ENDTRY
? "at", RECNO(), EOF()

* The body selects another area, moves in it and comes back, or scans
* it: the loop steps its own area.
t = ""
SCAN
    t = t + TRANSFORM(id) + " "
    SELECT gs_other
    GO TOP
    SELECT gs_items
ENDSCAN
? "other area inside:", t, RECNO("gs_other")
t = ""
SCAN FOR id > 4
    SELECT gs_other
    SCAN
        t = t + TRANSFORM(gs_items.id) + "." + TRANSFORM(RECNO()) + " "
    ENDSCAN
ENDSCAN
? "nested:", t, ALIAS()
SELECT gs_items

* The table closed inside the loop: the next step finds no table.
cName = DBF()
TRY
    SCAN
        IF id = 2
            USE
        ENDIF
    ENDSCAN
CATCH TO e
    ? "closed inside:", e.ErrorNo, USED("gs_items")
ENDTRY

* A table file closed and opened again, in another area and with a field
* more: the same SCAN reads the fields of the table now open.
CREATE TABLE gs_file (id I, qty N(5))
FOR n = 1 TO 3
    APPEND BLANK
    REPLACE id WITH n
    REPLACE qty WITH n * 100
ENDFOR
USE
FOR n = 1 TO 3
    IF n = 3
        ALTER TABLE gs_file ADD COLUMN note C(4)
        USE
    ENDIF
    USE gs_file IN n + 3
    SELECT (n + 3)
    t = ""
    SCAN FOR qty > 100
        t = t + TRANSFORM(id) + "/" + TRANSFORM(qty) + IIF(n = 3, "/" + TYPE("note"), "") + " "
    ENDSCAN
    ? "reopened", n, "in", SELECT(), ":", t
    USE
ENDFOR
