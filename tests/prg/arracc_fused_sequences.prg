* Comparisons of two variables that decide a jump, and element reads by a
* variable subscript, as loops use them: values whose type changes inside
* the loop, .NULL., integers past the integer range, LOCAL and memvar
* arrays, subscripts out of range, and names a field of the selected table
* takes over.
LOCAL i, j, k, n, lim, t, s, big, la
* Integer, then numeric, then string values in one comparison.
i = 1
j = 3
t = ""
DO WHILE i < j
    t = t + TRANSFORM(i) + " "
    IF i = 2
        i = 2.5
    ELSE
        i = i + 1
    ENDIF
ENDDO
? "mixed:", t, i
TRY
    i = "a"
    DO WHILE i < j
        i = i + "a"
    ENDDO
CATCH TO x
    ? "string against integer:", x.ErrorNo
ENDTRY
* .NULL. in a comparison: IF takes .NULL. as not true, the keeping jump of
* AND hands it on.
i = .NULL.
j = 1
IF i < j
    ? "null is true"
ELSE
    ? "null is not true"
ENDIF
? "null and:", i < j AND .T., "null or:", i < j OR .F.
i = 5
j = 1
? "false and:", i < j AND .T., "true and:", j < i AND .T., "or:", i < j OR j < i
* Every comparison in a loop, both ways.
t = ""
FOR k = 1 TO 3
    i = k
    j = 2
    t = t + IIF(i = j, "=", "") + IIF(i < j, "<", "") + IIF(i <= j, "l", "") + ;
        IIF(i > j, ">", "") + IIF(i >= j, "g", "") + IIF(i <> j, "#", "") + " "
    IF i <= j AND j < 3
        t = t + "and "
    ENDIF
ENDFOR
? "comparisons:", t
* Past the integer range the values become numeric.
big = 9223372036854775807
n = big - 1
s = 0
DO WHILE n < big
    n = n + 1
    s = s + 1
ENDDO
? "near the limit:", s, n = big
n = n + 1
? "past the limit:", n > big, n >= big, TYPE("n")
* Element reads: memvar and LOCAL arrays, fractions and numeric subscripts,
* strings, objects and .NULL. elements.
DIMENSION ma[5]
DIMENSION la[5]
FOR k = 1 TO 5
    ma[k] = k * 10
    la[k] = k * 100
ENDFOR
ma[3] = "three"
ma[4] = .NULL.
s = ""
FOR k = 1 TO 5
    s = s + TRANSFORM(ma[k]) + "/" + TRANSFORM(la[k]) + " "
ENDFOR
? "elements:", s
k = 2.0
? "numeric subscript:", ma[k], la[k]
k = 2.7
? "fraction subscript:", ma[k], la[k]
s = 0
k = 1
DO WHILE k <= 5
    IF VARTYPE(ma[k]) = "N"
        IF ma[k] = 10 OR ma[k] = 20 OR ma[k] = 50
            s = s + la[k]
        ENDIF
    ENDIF
    k = k + 1
ENDDO
? "filtered:", s
FOR k = 0 TO 6 STEP 6
    TRY
        ? ma[k]
    CATCH TO x
        ? "memvar", k, x.ErrorNo
    ENDTRY
    TRY
        ? la[k]
    CATCH TO x
        ? "local", k, x.ErrorNo
    ENDTRY
ENDFOR
k = "1"
TRY
    ? ma[k]
CATCH TO x
    ? "string subscript:", x.ErrorNo
ENDTRY
k = .NULL.
TRY
    ? la[k]
CATCH TO x
    ? "null subscript:", x.ErrorNo
ENDTRY
* Redimensioned and replaced while the loop reads it.
s = 0
TRY
    FOR k = 1 TO 5
        s = s + la[k]
        IF k = 3
            DIMENSION la[3]
            la[1] = 0
        ENDIF
    ENDFOR
CATCH TO x
    ? "local array replaced at", k, "sum", s, "error", x.ErrorNo
ENDTRY
* A field of the selected table named like the variables: plain names are
* the field, subscripted names the array.
CREATE CURSOR arracc_f (k N(4), lim N(4))
APPEND BLANK
REPLACE k WITH 4
REPLACE lim WITH 2
k = 1
lim = 3
s = 0
DO WHILE k < lim
    s = s + 1
    k = k + 1
    IF s > 5
        EXIT
    ENDIF
ENDDO
? "with fields:", s, k, lim, m.k
* One side a field, the other a variable.
n = 2
IF k < n
    ? "field first: the local on the left"
ELSE
    ? "field first: the field on the left"
ENDIF
IF n < lim
    ? "field first: the local on the right"
ELSE
    ? "field first: the field on the right"
ENDIF
? "subscript from the field:", ma[k], la[lim]
USE
? "fields gone:", k, lim, ma[k]
