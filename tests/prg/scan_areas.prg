* SCAN selects its own work area again before every record: a body that
* selects another area still sees the next record of its own, and SELECT
* by number, by alias and 0 keep their meaning whichever area is current.
LOCAL n, t
CREATE CURSOR sa_items (id I)
FOR n = 1 TO 4
    APPEND BLANK
    REPLACE id WITH n
ENDFOR
CREATE CURSOR sa_log (item I, area I)
SELECT sa_items
t = ""
SCAN
    n = id
    SELECT sa_log
    APPEND BLANK
    REPLACE item WITH n
    REPLACE area WITH SELECT()
    t = t + TRANSFORM(n) + ":" + ALIAS() + " "
ENDSCAN
? "scanned:", t, "in", ALIAS(), "eof", EOF()
SELECT sa_log
? "logged:", RECCOUNT()
* The current area by its number, as an integer and as a numeric value,
* and by its alias.
n = SELECT()
SELECT (n)
? "same number:", ALIAS()
SELECT (n + 0.0)
? "same numeric:", ALIAS()
SELECT sa_log
? "same alias:", ALIAS()
SELECT 0
? "lowest free:", SELECT(), ALIAS() == ""
SELECT (n)
? "back:", ALIAS()
TRY
    SELECT (-1)
CATCH TO e
    ? "negative:", e.ErrorNo, ALIAS()
ENDTRY
TRY
    SELECT nosuch
CATCH TO e
    ? "unknown alias:", e.ErrorNo, ALIAS()
ENDTRY
