* A plain name read by the same operation while the table under it changes.
* The first read of an operation in a cursor looks the name up; the reads
* after it in the same cursor go by the field number it remembers for the
* cursor's field layout, straight to the cursor's reader. So every state
* below is read twice by the same operations (k = 1 looks up, k = 2 reads
* by number): the two lines of a state must agree.
LOCAL i, k, x, v

* One field of each type, read through one site per type.
CREATE CURSOR fr_types (c C(5), n N(7,2), ii I, d D, t T, l L, y Y, b B(2), ;
    f F(8,3), m M, v V(10), q Q(6), w W, nn I NULL, nc C(3) NULL)
APPEND BLANK
REPLACE c WITH "abc"
REPLACE n WITH -12.5
REPLACE ii WITH 42
REPLACE d WITH {^2024-02-29}
REPLACE t WITH {^2024-02-29 13:14:15}
REPLACE l WITH .T.
REPLACE y WITH $12.3456
REPLACE b WITH 2.25
REPLACE f WITH 1.125
REPLACE m WITH "memo text"
REPLACE v WITH "var"
REPLACE q WITH 0h414243
REPLACE w WITH "blob"
REPLACE nn WITH .NULL.
REPLACE nc WITH "xy"
APPEND BLANK
REPLACE c WITH "z"
REPLACE n WITH 3
REPLACE ii WITH -7
REPLACE l WITH .F.
REPLACE m WITH ""
REPLACE v WITH ""
REPLACE nn WITH 5
GO 1
FOR i = 1 TO 3
    FOR k = 1 TO 2
        ? "types", i, k, "[" + c + "]", n, ii, d, t, l, y, b, f, m, "[" + v + "]", q, w, nn, nc
        ? "types of", VARTYPE(c), VARTYPE(n), VARTYPE(ii), VARTYPE(d), VARTYPE(t), VARTYPE(l), ;
            VARTYPE(y), VARTYPE(b), VARTYPE(f), VARTYPE(m), VARTYPE(v), VARTYPE(q), VARTYPE(w), ;
            VARTYPE(nn)
    ENDFOR
    IF i = 1
        SKIP
    ENDIF
    IF i = 2
        * Past the last record every field reads blank.
        SKIP
    ENDIF
ENDFOR
? "eof", EOF()
USE

* The value of the record buffer: a REPLACE not yet written shows in the
* next read, and a deleted record reads as any other.
CREATE CURSOR fr_buf (kk I, v C(4))
APPEND BLANK
REPLACE kk WITH 1
REPLACE v WITH "one"
FOR i = 1 TO 4
    FOR k = 1 TO 2
        x = v
        ? "buffer", i, k, kk, "[" + x + "]", DELETED()
    ENDFOR
    DO CASE
    CASE i = 1
        REPLACE v WITH "two"
    CASE i = 2
        REPLACE kk WITH 3
        REPLACE v WITH "thr"
    CASE i = 3
        DELETE
    ENDCASE
ENDFOR
USE

* The same site over two tables whose field of that name lies at another
* position and has another type, switched by SELECT, then another work area
* selected (the variable again), a table closed and the name read once more,
* and a table altered so that the field moves.
v = "variable"
a = "var a"
CREATE CURSOR fr_a (a I, b I, v I)
APPEND BLANK
REPLACE a WITH 1
REPLACE b WITH 2
REPLACE v WITH 300
CREATE CURSOR fr_b (v C(6), a I)
APPEND BLANK
REPLACE v WITH "bee"
REPLACE a WITH 10
FOR i = 1 TO 9
    DO CASE
    CASE i = 2 OR i = 4
        SELECT fr_a
    CASE i = 3
        SELECT fr_b
    CASE i = 5
        SELECT 0
    CASE i = 6
        SELECT fr_a
        ALTER TABLE fr_a DROP COLUMN a
    CASE i = 7
        ALTER TABLE fr_a ADD COLUMN z N(3)
        ALTER TABLE fr_a DROP COLUMN b
        REPLACE v WITH 77
        REPLACE z WITH 9
    CASE i = 8
        USE IN fr_b
        SELECT fr_a
        USE
    CASE i = 9
        CREATE CURSOR fr_b (a I, v L)
        APPEND BLANK
        REPLACE v WITH .T.
    ENDCASE
    FOR k = 1 TO 2
        x = v
        ? "switch", i, k, ALIAS(), x, a
    ENDFOR
ENDFOR
USE

* A name that is no variable: the field while its table is open, error 12
* once the table is closed.
CREATE CURSOR fr_e (only I)
APPEND BLANK
REPLACE only WITH 5
FOR i = 1 TO 3
    FOR k = 1 TO 2
        TRY
            x = only
            ? "closed pass", i, k, x
        CATCH TO e
            ? "closed pass", i, k, "error", e.ErrorNo
        ENDTRY
    ENDFOR
    IF i = 2
        USE
    ENDIF
ENDFOR

* A function's read reached from cursors of two data sessions.
CREATE CURSOR fr_s (v I)
APPEND BLANK
REPLACE v WITH 71
ses = CREATEOBJECT("Session")
FOR i = 1 TO 3
    IF i = 2
        SET DATASESSION TO (ses.DataSessionId)
        CREATE CURSOR fr_s (q I, v C(2))
        APPEND BLANK
        REPLACE v WITH "s2"
    ENDIF
    IF i = 3
        SET DATASESSION TO 1
    ENDIF
    ? "session", i, read_v(), read_v()
ENDFOR
USE

* A table rebuilt in its work area (PACK, ALTER TABLE, ZAP) is read from the
* rebuilt file by the same operations, and a tag whose key reads a field
* follows a REPLACE (its old key comes from the record as read).
CREATE TABLE fr_pack (kk I, n N(5,1), d D)
FOR i = 1 TO 3
    APPEND BLANK
    REPLACE kk WITH i * 11
    REPLACE n WITH i / 2
    REPLACE d WITH {^2024-01-01} + i
ENDFOR
INDEX ON kk * 2 TAG k2
SET ORDER TO
GO 1
DELETE
FOR i = 1 TO 5
    FOR k = 1 TO 2
        x = kk
        ? "rebuilt", i, k, RECCOUNT(), RECNO(), x, n, d
    ENDFOR
    DO CASE
    CASE i = 1
        PACK
        GO TOP
    CASE i = 2
        REPLACE kk WITH 99
        SET ORDER TO k2
        SEEK 44
        ? "keys", FOUND()
        SEEK 198
        ? "keys", FOUND(), kk
        SET ORDER TO
        GO 1
    CASE i = 3
        ALTER TABLE fr_pack ADD COLUMN w C(2)
        ALTER TABLE fr_pack DROP COLUMN n
        ALTER TABLE fr_pack ADD COLUMN n I
        GO 2
    CASE i = 4
        ZAP
        APPEND BLANK
        REPLACE kk WITH 5
        REPLACE n WITH -5
    ENDCASE
ENDFOR
USE

FUNCTION read_v()
    LOCAL r
    r = v
    RETURN r
ENDFUNC
