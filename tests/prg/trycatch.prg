* TRY, CATCH TO, WHEN, FINALLY, THROW.
LOCAL e, r
TRY
    x = nosuch
CATCH TO e
    ? "error:", e.ErrorNo, e.Message
ENDTRY
TRY
    THROW "mine"
CATCH TO e
    ? "throw:", e.ErrorNo, e.UserValue
ENDTRY
TRY
    ? "try body"
FINALLY
    ? "finally after body"
ENDTRY
TRY
    x = 1
    x = x + "a"
CATCH TO e WHEN e.ErrorNo = 12
    ? "when: wrong branch"
CATCH TO e
    ? "when: second catch", e.ErrorNo
FINALLY
    ? "finally after catch"
ENDTRY
r = 0
TRY
    TRY
        THROW 5
    CATCH TO e
        r = e.UserValue
        THROW "again"
    ENDTRY
CATCH TO e
    ? "nested:", r, e.UserValue
ENDTRY
