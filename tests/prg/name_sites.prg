* Names read in loops while what they name changes under them: each
* operation below runs again after the change and must see the new meaning.
*
* A plain name and its fused forms (comparison, arithmetic, subscript,
* n = n + k) while a table with a field of that name is opened, selected
* away and selected again; M. always reaches the variable.
LOCAL i, v, s, k, hits
DIMENSION arr[9]
FOR i = 1 TO 9
    arr[i] = i * 100
ENDFOR
v = 2
FOR i = 1 TO 5
    DO CASE
    CASE i = 2
        CREATE CURSOR name_sites_t (v I, w I)
        APPEND BLANK
        REPLACE v WITH 7
    CASE i = 3
        SELECT 0
    CASE i = 4
        SELECT name_sites_t
    CASE i = 5
        USE
    ENDCASE
    hits = 0
    IF v < 5
        hits = 1
    ENDIF
    k = v + 1
    s = arr[v]
    ? "field pass", i, v, M.v, hits, k, s, arr[v + 1]
ENDFOR
* n = n + k reads the field and writes the variable while the field is there.
CREATE CURSOR name_sites_u (v I)
APPEND BLANK
REPLACE v WITH 40
v = 1
FOR i = 1 TO 3
    v = v + 1
    ? "add pass", i, v, M.v
    IF i = 2
        USE
    ENDIF
ENDFOR
* The same in another data session: the field of the current session only.
CREATE CURSOR name_sites_w (v I)
APPEND BLANK
REPLACE v WITH 55
v = 3
ses = CREATEOBJECT("Session")
FOR i = 1 TO 3
    IF i = 2
        SET DATASESSION TO (ses.DataSessionId)
    ENDIF
    IF i = 3
        SET DATASESSION TO 1
    ENDIF
    ? "session pass", i, v, M.v
ENDFOR
USE

* A private array of the main program, hidden by a PRIVATE of the same
* name in a called procedure (the same operations run at every depth) and
* visible again after the return.
DIMENSION b[2]
b[1] = "main"
b[2] = 0
? "depths:", walk(1)
? "after walk:", b[1], b[2]

* PRIVATE again in the same program hides the array its own slot holds,
* until it is made again in that slot.
DIMENSION h[1]
h[1] = "first"
FOR i = 1 TO 3
    TRY
        ? "hidden pass", i, h[1]
    CATCH TO e
        ? "hidden pass", i, "error", e.ErrorNo
    ENDTRY
    IF i = 1
        PRIVATE h
    ENDIF
    IF i = 2
        DIMENSION h[1]
        h[1] = "again"
    ENDIF
ENDFOR

* An array made again with other dimensions, and replaced by a scalar,
* between two runs of the same reads.
FOR i = 1 TO 3
    DIMENSION c[i + 1]
    c[i + 1] = i * 11
    TRY
        ? "redimension pass", i, ALEN(c), c[i + 1], c[3]
    CATCH TO e
        ? "redimension pass", i, ALEN(c), c[i + 1], "error", e.ErrorNo
    ENDTRY
ENDFOR

* A PUBLIC made inside a function, read by name before and after.
FOR i = 1 TO 3
    TRY
        ? "public pass", i, pub
    CATCH TO e
        ? "public pass", i, "error", e.ErrorNo
    ENDTRY
    IF i = 1
        make_public()
    ENDIF
    pub = pub + 1
ENDFOR

* A variable made by a macro statement, read by the same operation before
* and after.
FOR i = 1 TO 3
    TRY
        ? "macro pass", i, mac
    CATCH TO e
        ? "macro pass", i, "error", e.ErrorNo
    ENDTRY
    IF i = 1
        cmd = "mac = 5"
        &cmd
    ENDIF
ENDFOR

* A private array of the caller read and written in a procedure's loop
* (no slot of its own), hidden by PRIVATE halfway through.
DIMENSION d[3]
d[1] = 1
d[2] = 2
d[3] = 3
? "caller array:", use_caller(), d[1], d[2], d[3]

FUNCTION walk(depth)
    LOCAL j, seen
    seen = ""
    IF depth % 2 = 0
        PRIVATE b
        DIMENSION b[2]
        b[1] = "depth" + STR(depth, 1)
        b[2] = 0
    ENDIF
    FOR j = 1 TO 2
        b[2] = b[2] + 1
        seen = seen + b[1] + STR(b[2], 2) + " "
    ENDFOR
    IF depth < 4
        seen = seen + "[" + walk(depth + 1) + "] "
    ENDIF
    FOR j = 1 TO 2
        b[2] = b[2] + 1
        seen = seen + b[1] + STR(b[2], 2) + " "
    ENDFOR
    RETURN seen
ENDFUNC

FUNCTION make_public()
    PUBLIC pub
    pub = 100
ENDFUNC

FUNCTION use_caller()
    LOCAL j, t
    t = 0
    FOR j = 1 TO 3
        IF j = 3
            PRIVATE d
            DIMENSION d[3]
            d[3] = 30
        ENDIF
        d[j] = d[3] + j
        t = t + d[j]
    ENDFOR
    RETURN t
ENDFUNC
