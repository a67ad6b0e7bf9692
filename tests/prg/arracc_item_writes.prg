* Element writes by a variable subscript and reads at a variable plus a
* constant, as loops use them: arrays shared with another variable or a
* caller, elements and values of every kind, subscripts out of range or
* past the integer range, and names a field of the selected table takes over.
LOCAL k, n, s, big, la, lb
DIMENSION ma[6]
DIMENSION la[6]
FOR k = 1 TO 6
    ma[k] = k
    la[k] = -k
ENDFOR
* Neighbours: a[k + 1] and a[k - 1] (the second is an addition of -1 or a
* subtraction, whichever the compiler makes of it).
s = ""
FOR k = 1 TO 5
    s = s + TRANSFORM(ma[k + 1] - ma[k]) + TRANSFORM(la[k + 1]) + " "
ENDFOR
? "neighbours:", s
s = 0
FOR k = 2 TO 6
    s = s + ma[k - 1] + la[k + -1]
ENDFOR
? "back:", s
TRY
    ? ma[k + 1]
CATCH TO x
    ? "past the end:", k, x.ErrorNo
ENDTRY
big = 9223372036854775807
TRY
    ? la[big + 1]
CATCH TO x
    ? "past the integer range:", x.ErrorNo
ENDTRY
* Writes: scalars over scalars, strings and .NULL. in and out, a value
* that is an array.
FOR k = 1 TO 6
    ma[k] = ma[k] * 2
ENDFOR
ma[2] = "two"
ma[3] = .NULL.
FOR k = 1 TO 5
    ma[k] = ma[k + 1]
ENDFOR
? "shifted:", ma[1], ma[2], ma[3], ma[4], ma[5], ma[6]
DIMENSION inner[2]
inner[1] = "in"
FOR k = 1 TO 2
    la[k] = inner
ENDFOR
lb = la[2]
? "array values:", VARTYPE(la[1]), lb[1], ALEN(lb)
* A copy of the array shares it until the first write: the loop writes
* only its own.
DIMENSION src[4]
FOR k = 1 TO 4
    src[k] = k
ENDFOR
lb = src
FOR k = 1 TO 4
    lb[k] = lb[k] * 10
ENDFOR
? "copy:", src[1], src[4], lb[1], lb[4]
FOR k = 1 TO 4
    src[k] = 0
ENDFOR
? "original:", src[1], src[4], lb[1], lb[4]
DO write_caller WITH src
? "by value:", src[1], src[4]
DO write_caller WITH @src
? "by reference:", src[1], src[4]
* Errors of the write keep their numbers.
FOR k = 0 TO 7 STEP 7
    TRY
        ma[k] = 1
    CATCH TO x
        ? "memvar write", k, x.ErrorNo
    ENDTRY
    TRY
        la[k] = 1
    CATCH TO x
        ? "local write", k, x.ErrorNo
    ENDTRY
ENDFOR
k = 2.0
ma[k] = "numeric subscript"
k = 3.9
la[k] = "fraction subscript"
? ma[2], la[3]
* Fields named like the subscript: the field's value is the subscript.
CREATE CURSOR arracc_w (k N(4))
APPEND BLANK
REPLACE k WITH 5
FOR n = 1 TO 2
    ma[k] = n * 111
    la[k - 1] = ma[k + 1]
ENDFOR
? "with field:", ma[5], la[4], m.k
USE

PROCEDURE write_caller
    LPARAMETERS arr
    LOCAL i
    FOR i = 1 TO 4
        arr[i] = i + 100
    ENDFOR
ENDPROC
