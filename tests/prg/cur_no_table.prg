* The work-area functions in a new session with no table open: what they
* answer, and the errors of bad areas, aliases and argument types.
LOCAL e, a
? SELECT(), SELECT(0), SELECT(1), SELECT("nope")
? USED("nope"), USED(1)
? "[" + ALIAS() + "]", "[" + DBF() + "]", "[" + ORDER() + "]", TAGNO()
? LOCK()
TRY
    ? SELECT(2)
CATCH TO e
    ? "SELECT(2):", e.ErrorNo, e.Message
ENDTRY
TRY
    ? SELECT(.T.)
CATCH TO e
    ? "SELECT(.T.):", e.ErrorNo, e.Message
ENDTRY
TRY
    ? USED(40000)
CATCH TO e
    ? "USED(40000):", e.ErrorNo, e.Message
ENDTRY
TRY
    ? ALIAS(5)
CATCH TO e
    ? "ALIAS(5):", e.ErrorNo, e.Message
ENDTRY
TRY
    ? RECNO(1)
CATCH TO e
    ? "RECNO(1):", e.ErrorNo, e.Message
ENDTRY
TRY
    ? RECNO("nope")
CATCH TO e
    ? "RECNO(nope):", e.ErrorNo, e.Message
ENDTRY
TRY
    ? EOF()
CATCH TO e
    ? "EOF():", e.ErrorNo, e.Message
ENDTRY
TRY
    ? ATAGINFO(a)
CATCH TO e
    ? "ATAGINFO:", e.ErrorNo, e.Message
ENDTRY
TRY
    ? AFIELDS(a)
CATCH TO e
    ? "AFIELDS:", e.ErrorNo, e.Message
ENDTRY
TRY
    ? CURSORGETPROP("nope")
CATCH TO e
    ? "CURSORGETPROP:", e.ErrorNo, e.Message
ENDTRY
