* A variable the program never declares, added to by name (the FOR step,
* `n = n + v`): the frame's own variable while it is the name's visible
* binding, else whatever the name finds then.
FOR i = 1 TO 3
    ?? i
ENDFOR
? "after", i

* A called routine's PRIVATE of the same name hides the counter while it
* runs; its own loop counts its own variable.
FOR i = 1 TO 2
    hide_i()
    ? "main i", i
ENDFOR

* The counter changed by a routine that sees it.
FOR i = 1 TO 10
    IF i = 2
        skip_ahead()
    ENDIF
    ?? i
ENDFOR
?

* PRIVATE ALL LIKE at this level, then a new variable of the name.
t = 1
FOR k = 1 TO 2
    t = t + k
ENDFOR
? "t", t
PRIVATE ALL LIKE t*
TRY
    t = t + 1
    ? "t after like: added"
CATCH TO e
    ? "t after like:", e.ErrorNo
ENDTRY

* Numbers that are not integers, an integer sum past 64 bits, a string.
FOR x = 0.5 TO 2 STEP 0.5
    ?? x
ENDFOR
?
big = 9223372036854775806
big = big + 1
? big
big = big + 1
? big
w = "ab"
w = w + "cd"
? w

* A field of the name in the current table: the sum reads the field and
* writes the variable; with another table current the variable again.
n = 5
CREATE CURSOR pa (n I)
APPEND BLANK
REPLACE n WITH 40
FOR k = 1 TO 2
    n = n + 1
    ? "field", n, M.n
ENDFOR
CREATE CURSOR pb (q I)
APPEND BLANK
FOR k = 1 TO 2
    n = n + 1
    ? "no field", n, M.n
ENDFOR
SELECT pa
n = n + 1
? "field again", n, M.n
USE IN pa
USE IN pb

* A procedure's own undeclared counter, and a PARAMETERS variable.
count_own(3, 10)
? "main i still", i

PROCEDURE hide_i()
    PRIVATE i
    i = 100
    FOR i = 100 TO 101
    ENDFOR
    ?? "hidden i", i
ENDPROC

PROCEDURE skip_ahead()
    i = i + 5
ENDPROC

PROCEDURE count_own
    PARAMETERS m, p
    FOR j = 1 TO m
        p = p + j
    ENDFOR
    ? "own", j, p
ENDPROC
