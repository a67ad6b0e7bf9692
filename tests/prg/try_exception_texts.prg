* The Exception object's Message and Detail are character values, also
* when empty: after THROW, and after an error that carries no parameter.
LOCAL e, x
TRY
    THROW "x"
CATCH TO e
    ? "throw:", e.ErrorNo, VARTYPE(e.Message), VARTYPE(e.Detail), LEN(e.Message), e.UserValue
ENDTRY
x = "a"
TRY
    ? 1 + x
CATCH TO e
    ? "error:", e.ErrorNo, VARTYPE(e.Message), VARTYPE(e.Detail), LEN(e.Detail)
ENDTRY
TRY
    USE nosuch_table_here
CATCH TO e
    ? "with a parameter:", e.ErrorNo, VARTYPE(e.Detail), e.Detail
ENDTRY
