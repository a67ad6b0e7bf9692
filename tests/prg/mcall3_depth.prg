* Recursion through a method until the frame limit: the error ends the
* program with its number, whatever TRY the calls are in.
LOCAL o, e
o = CREATEOBJECT("diver")
? "shallow:", o.down(0, 10)
TRY
    o.down(0, 1000)
CATCH TO e
    ? "caught:", e.ErrorNo
ENDTRY
? "never"

DEFINE CLASS diver AS Custom
    reached = 0
    PROCEDURE down
        LPARAMETERS k, limit
        THIS.reached = k
        IF k >= limit
            RETURN k
        ENDIF
        RETURN THIS.down(k + 1, limit)
    ENDPROC
ENDDEFINE
