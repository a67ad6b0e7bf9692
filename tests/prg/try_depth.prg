* Error 103, the nesting limit, raised at the end of a deep chain of calls
* is caught like any other error by an enclosing TRY at any depth, with
* or without a WHEN condition; so are an error and a THROW raised by the
* frame at the limit.
LOCAL e
TRY
    down(1)
CATCH TO e
    ? "top:", e.ErrorNo, e.Message
ENDTRY
TRY
    down(1)
CATCH TO e WHEN e.ErrorNo = 11
    ? "never"
CATCH TO e WHEN e.ErrorNo = 103
    ? "second clause:", e.ErrorNo
ENDTRY
? dig(1, 2), dig(1, 64), dig(1, 127)
TRY
    at_limit(1, .F.)
CATCH TO e WHEN e.ErrorNo = 12
    ? "at the limit:", e.ErrorNo, e.Message
ENDTRY
TRY
    at_limit(1, .T.)
CATCH TO e WHEN e.UserValue == "deep"
    ? "thrown at the limit:", e.UserValue
ENDTRY
? "still running"

FUNCTION down
    LPARAMETERS k
    RETURN down(k + 1)
ENDFUNC

* The frame of level `at` holds the TRY; the calls below it go on to the
* limit.
FUNCTION dig
    LPARAMETERS k, at
    LOCAL e
    IF k <> at
        RETURN dig(k + 1, at)
    ENDIF
    TRY
        RETURN down(k)
    CATCH TO e WHEN e.ErrorNo = 103
        RETURN "caught in frame " + TRANSFORM(k + 1)
    ENDTRY
ENDFUNC

* The program is frame 1, so call k runs in frame k + 1: call 127 is the
* 128th frame, the last one allowed.
FUNCTION at_limit
    LPARAMETERS k, throw
    IF k < 127
        RETURN at_limit(k + 1, throw)
    ENDIF
    IF throw
        THROW "deep"
    ENDIF
    RETURN nosuch
ENDFUNC
