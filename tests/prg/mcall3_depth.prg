* Recursion through a method until the frame limit: the TRY around the
* calls catches the 103 like any other error, and the program goes on.
LOCAL o, e
o = CREATEOBJECT("diver")
? "shallow:", o.down(0, 10)
TRY
    o.down(0, 1000)
CATCH TO e
    ? "caught:", e.ErrorNo
ENDTRY
? "after the TRY"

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
