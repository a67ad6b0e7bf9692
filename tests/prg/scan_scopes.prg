* SCAN's scopes and its ways out: FOR, WHILE, REST and both together, LOOP
* and EXIT in the body, deleted records under SET DELETED, a filter, a
* body that moves the pointer itself, nested scans of two areas, an empty
* table, and a body that closes the table the loop scans.
LOCAL n, t
CREATE CURSOR sc (id I, grp C(1))
FOR n = 1 TO 8
    APPEND BLANK
    REPLACE id WITH n
    REPLACE grp WITH IIF(n % 2 = 0, "e", "o")
ENDFOR
CREATE CURSOR sd (k I)
FOR n = 1 TO 2
    APPEND BLANK
    REPLACE k WITH n
ENDFOR
SELECT sc

t = ""
SCAN
    t = t + TRANSFORM(id)
ENDSCAN
? "all:", t, "eof", EOF()
t = ""
SCAN FOR grp = "e"
    t = t + TRANSFORM(id)
ENDSCAN
? "for:", t, "eof", EOF()
t = ""
GO 2
SCAN WHILE id < 5
    t = t + TRANSFORM(id)
ENDSCAN
? "while from 2:", t, "at", RECNO()
t = ""
GO 3
SCAN REST
    t = t + TRANSFORM(id)
ENDSCAN
? "rest from 3:", t
t = ""
GO 2
SCAN REST FOR grp = "o" WHILE id < 7
    t = t + TRANSFORM(id)
ENDSCAN
? "rest for while from 2:", t, "at", RECNO()
t = ""
SCAN
    IF id % 3 = 0
        LOOP
    ENDIF
    IF id = 7
        EXIT
    ENDIF
    t = t + TRANSFORM(id)
ENDSCAN
? "loop and exit:", t, "at", RECNO()
t = ""
SCAN
    t = t + TRANSFORM(id)
    SKIP
ENDSCAN
? "body skips too:", t, "eof", EOF()

* Deleted records and a filter.
GO 2
DELETE
GO 5
DELETE
SET DELETED ON
t = ""
SCAN
    t = t + TRANSFORM(id)
ENDSCAN
? "deleted hidden:", t
SET DELETED OFF
SET FILTER TO id > 4
t = ""
SCAN
    t = t + TRANSFORM(id)
ENDSCAN
? "filter:", t
SET FILTER TO

* Nested scans: the inner one over another area, the outer one going on in
* its own area after each inner loop.
t = ""
SCAN FOR id < 4
    t = t + TRANSFORM(id) + "("
    SELECT sd
    SCAN
        t = t + TRANSFORM(k)
    ENDSCAN
    t = t + ")"
ENDSCAN
? "nested:", t, "in", ALIAS()

* An empty table: the body never runs.
CREATE CURSOR se (x I)
t = "none"
SCAN
    t = "ran"
ENDSCAN
? "empty:", t, "eof", EOF()

* A body that closes the table it scans ends the loop with an error.
SELECT sc
TRY
    SCAN
        USE
    ENDSCAN
    ? "closed: no error"
CATCH TO e
    ? "closed:", e.ErrorNo, e.Message
ENDTRY
