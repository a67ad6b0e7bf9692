* One name, n, at once a variable (LOCAL or PRIVATE), a field of the
* current area and, through an alias, a field of another area, in the
* loops whose steps run fused. A plain read takes the field of the current
* area first; every write goes to the variable; other.n reads its own area.
CREATE TABLE other (n I)
APPEND BLANK
REPLACE n WITH 3
CREATE TABLE cur (n I)
APPEND BLANK
REPLACE n WITH 2
with_local()
with_private()
SELECT other
with_local()

PROCEDURE with_local
    LOCAL n, i, total, a[3], picked
    ? ALIAS(), "local"
    a[1] = "one"
    a[2] = "two"
    a[3] = "three"
    n = 1
    total = 0
    picked = ""
    FOR i = 1 TO 4
        * The current area changes on every pass.
        IF i % 2 = 0
            SELECT other
        ELSE
            SELECT cur
        ENDIF
        total = total + n
        total = total + other.n * 10
        picked = picked + a[n] + "/" + a[m.n] + "/" + a[other.n] + " "
        n = n + 100
        ? i, ALIAS(), n, m.n, other.n, cur->n
        n = 1
    ENDFOR
    ? total, picked
    * No current table: the plain n is the variable, here the counter of
    * a FOR loop, beside both fields read by alias.
    SELECT 0
    total = 0
    FOR n = 1 TO 7 STEP 2
        total = total + n
        total = total + cur.n * 100 + other->n * 1000
    ENDFOR
    ? total, n, "[" + ALIAS() + "]"
ENDPROC

PROCEDURE with_private
    PRIVATE n, i, total, picked
    DIMENSION a[3]
    ? ALIAS(), "private"
    a[1] = "one"
    a[2] = "two"
    a[3] = "three"
    n = 1
    total = 0
    picked = ""
    FOR i = 1 TO 4
        IF i % 2 = 0
            SELECT other
        ELSE
            SELECT cur
        ENDIF
        total = total + n
        total = total + other.n * 10
        picked = picked + a[n] + "/" + a[m.n] + "/" + a[other.n] + " "
        n = n + 100
        ? i, ALIAS(), n, m.n, other.n, cur->n
        n = 1
    ENDFOR
    ? total, picked
    SELECT 0
    total = 0
    FOR n = 1 TO 7 STEP 2
        total = total + n
        total = total + cur.n * 100 + other->n * 1000
    ENDFOR
    ? total, n, "[" + ALIAS() + "]"
ENDPROC
