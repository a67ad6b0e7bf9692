* A parameter that is a string in the innermost of four calls: the
* subtraction of a constant from it fails, and the error names its
* position in the function and each call below it.
? down(3)

FUNCTION down(k)
    IF VARTYPE(k) = "C"
        RETURN k - 1
    ENDIF
    IF k < 1
        RETURN down("x")
    ENDIF
    RETURN down(k - 1)
ENDFUNC
