* Array elements read and written by name in loops: memvar arrays of the
* main program, of a caller, hidden by PRIVATE in a called procedure and by
* PRIVATE ALL LIKE in the same procedure, parameters, a field of the same
* name in the selected table, and the errors of bad subscripts.
LOCAL i, s, e
DIMENSION a[5]
FOR i = 1 TO 5
    a[i] = i * 10
ENDFOR
s = 0
FOR i = 1 TO 5
    s = s + a[i]
ENDFOR
? "main:", s
DO hide_and_use
? "after hide:", a[1], a[5], ALEN(a)
DO caller_array
? "after caller:", a[1], a[5]
DO like_hide
? "after like:", a[1], ALEN(a)
DO by_parameter WITH 3
? "after parameter:", a[1], ALEN(a)
* The loop alternates between two arrays through a procedure that hides
* one of them each time: every element read sees the binding of its frame.
s = 0
FOR i = 1 TO 4
    s = s + a[2] + peek_hidden(i)
ENDFOR
? "alternating:", s
* A table with a field named like the array: subscripts still mean the
* array; the plain name means the field.
CREATE CURSOR arracc_t (a N(4), b C(3))
APPEND BLANK
REPLACE a WITH 77
? "with field:", a[2], a, TYPE("a[2]")
a[2] = 22
? "written with field:", a[2], a
USE
? "field gone:", a[2]
* Redimensioned, retyped and mixed inside the loop.
DIMENSION r[4]
FOR i = 1 TO 4
    r[i] = i
ENDFOR
s = 0
TRY
    FOR i = 1 TO 4
        s = s + r[i]
        IF i = 2
            DIMENSION r[2]
        ENDIF
    ENDFOR
CATCH TO x
    ? "shrunk at", i, "sum", s, "error", x.ErrorNo
ENDTRY
DIMENSION r[3]
FOR i = 1 TO 3
    r[i] = i
ENDFOR
TRY
    FOR i = 1 TO 3
        r[i] = r[i] * 2
        IF i = 2
            r = "gone"
        ENDIF
    ENDFOR
CATCH TO x
    ? "not an array at", i, "error", x.ErrorNo, r
ENDTRY
DIMENSION r[4]
r[1] = 1
r[2] = "two"
r[3] = .NULL.
r[4] = DATE(2020, 1, 2)
FOR i = 1 TO 3
    r[i] = r[i + 1]
ENDFOR
? "shifted:", r[1], r[2], r[3], r[4]
FOR i = 4 TO 2 STEP -1
    r[i] = r[i - 1]
ENDFOR
? "shifted back:", r[1], r[2], r[3], r[4]
* Errors keep their numbers in the loop.
DIMENSION bad[4]
bad[1] = 0
bad[2] = 6
bad[3] = "2"
bad[4] = -1
FOR EACH e IN bad
    TRY
        ? a[e]
    CATCH TO x
        ? "read", e, x.ErrorNo
    ENDTRY
    TRY
        a[e] = 1
    CATCH TO x
        ? "write", e, x.ErrorNo
    ENDTRY
ENDFOR
? "fraction:", a[2.4], a[2.6]
a[2.6] = 33
? "fraction write:", a[3]
TRY
    ? nosuch[1]
CATCH TO x
    ? "undefined:", x.ErrorNo
ENDTRY

PROCEDURE hide_and_use
    LOCAL k, t
    PRIVATE a
    DIMENSION a[2]
    a[1] = "p"
    a[2] = "q"
    t = ""
    FOR k = 1 TO 2
        t = t + a[k]
    ENDFOR
    ? "hidden:", t, ALEN(a)
ENDPROC

PROCEDURE caller_array
    LOCAL k
    * The main program's array, found by name from here.
    FOR k = 1 TO 5
        a[k] = a[k] + 1
    ENDFOR
    ? "caller:", a[1], a[5]
ENDPROC

PROCEDURE like_hide
    LOCAL k, t
    PRIVATE a
    DIMENSION a[3]
    a[1] = "own"
    t = ""
    FOR k = 1 TO 3
        t = t + a[1]
    ENDFOR
    ? "own private:", t
    PRIVATE ALL LIKE a
    TRY
        t = a[1]
    CATCH TO x
        ? "hidden by like:", x.ErrorNo
    ENDTRY
    TRY
        a[1] = 5
    CATCH TO x
        ? "write hidden by like:", x.ErrorNo
    ENDTRY
    DIMENSION a[2]
    a[1] = "new"
    ? "new after like:", a[1], ALEN(a)
    * Declared PRIVATE again in the same procedure: the name has no value.
    FOR k = 1 TO 2
        t = a[1]
    ENDFOR
    PRIVATE a
    TRY
        t = a[1]
    CATCH TO x
        ? "declared again:", x.ErrorNo
    ENDTRY
ENDPROC

PROCEDURE by_parameter
    PARAMETERS a
    LOCAL k, t
    t = 0
    FOR k = 1 TO 3
        t = t + a
    ENDFOR
    ? "parameter:", t, TYPE("a")
ENDPROC

FUNCTION peek_hidden(n)
    PRIVATE a
    DIMENSION a[2]
    a[2] = n * 1000
    RETURN a[2]
ENDFUNC
