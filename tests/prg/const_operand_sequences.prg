* A variable and an integer constant added, subtracted or compared with
* the conditional jump after it, as recursion and loops use them: values
* whose type changes, .NULL., dates, integers at the ends of the integer
* range, parameters, memvars, and names a field of the selected table
* takes over.
LOCAL i, n, t, d, x, big, small
? "fib:", fib(15), fib(1), fib(0)
* Integer, numeric, date, .NULL. and string values through one sequence.
t = ""
FOR i = 1 TO 5
    DO CASE
    CASE i = 2
        x = 2.5
    CASE i = 3
        x = DATE(2024, 3, 1)
    CASE i = 4
        x = .NULL.
    OTHERWISE
        x = i * 10
    ENDCASE
    t = t + TRANSFORM(x - 1) + "/" + TRANSFORM(x + 1) + " "
ENDFOR
? "operands:", t
x = "ab"
TRY
    ? x - 1
CATCH TO e
    ? "string minus:", e.ErrorNo
ENDTRY
TRY
    IF x < 2
        ? "string below"
    ENDIF
CATCH TO e
    ? "string compared:", e.ErrorNo
ENDTRY
* The ends of the integer range: the value layer takes over.
big = 9223372036854775807
small = -big - 1
? "past the top:", TYPE("big + 1"), big + 1 > big, big - 1 < big
? "past the bottom:", small - 1 < small, small + 1 > small, TYPE("small - 1")
? "at the ends:", big + 0 = big, small - 0 = small, big - 9223372036854775807
* Every comparison with a constant, both jumps, and the keeping jumps of
* AND and OR.
t = ""
FOR i = 1 TO 3
    t = t + IIF(i = 2, "=", "") + IIF(i < 2, "<", "") + IIF(i <= 2, "l", "") + ;
        IIF(i > 2, ">", "") + IIF(i >= 2, "g", "") + IIF(i <> 2, "#", "") + " "
    IF i > 1 AND i < 3
        t = t + "and "
    ENDIF
    IF i < 2 OR i > 2
        t = t + "or "
    ENDIF
ENDFOR
? "comparisons:", t
x = .NULL.
? "null compared:", x < 2, x < 2 AND .T., x = 1 OR .F.
IF x < 2
    ? "null is true"
ELSE
    ? "null is not true"
ENDIF
* A counter that turns numeric half way.
i = 1
t = ""
DO WHILE i < 5
    t = t + TRANSFORM(i) + " "
    i = IIF(i = 2, i + 0.5, i + 1)
ENDDO
? "counting:", t
* A private variable and a memvar of the caller.
PRIVATE p
p = 7
? "private:", p - 1, bump(), p
* A field of the selected table named like the variable: plain names are
* the field.
CREATE CURSOR cos_f (n N(4), i I)
APPEND BLANK
REPLACE n WITH 40
REPLACE i WITH 8
n = 1
i = 2
? "fields:", n - 1, i + 1, m.n, m.i
IF n > 30 AND i = 8
    ? "the fields were compared"
ENDIF
USE
? "fields gone:", n - 1, i + 1
IF n < 30
    ? "the variable was compared"
ENDIF

FUNCTION fib(k)
    IF k < 2
        RETURN k
    ENDIF
    RETURN fib(k - 1) + fib(k - 2)
ENDFUNC

FUNCTION bump
    p = p + 1
    RETURN p - 10
ENDFUNC
