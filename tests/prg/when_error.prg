* A CATCH ... WHEN condition may call the module's own functions; an error
* raised inside a WHEN condition ends the program with the full report of
* that error: where the condition stands, then every frame.
LOCAL e, s
s = "a"
TRY
    x = 1 / s
CATCH TO e WHEN is_type_error(e)
    ? "caught:", e.ErrorNo
ENDTRY
outer()
? "never"

FUNCTION is_type_error
    LPARAMETERS ex
    RETURN ex.ErrorNo = 11
ENDFUNC

PROCEDURE outer
    LOCAL e
    TRY
        inner()
    CATCH TO e WHEN e.ErrorNo = nosuch
        ? "never"
    ENDTRY
ENDPROC

PROCEDURE inner
    ? "inner"
    y = undefinedvar
ENDPROC
