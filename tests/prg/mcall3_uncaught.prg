* An error no TRY catches, raised three method frames deep: the report
* names the failing statement and every frame on the way.
LOCAL o
o = CREATEOBJECT("chain")
? "before", o.one(2)
? o.one(0)
? "never"

DEFINE CLASS chain AS Custom
    PROCEDURE one
        LPARAMETERS k
        RETURN THIS.two(k) + 1
    ENDPROC
    PROCEDURE two
        LPARAMETERS k
        RETURN THIS.three(k) * 2
    ENDPROC
    PROCEDURE three
        LPARAMETERS k
        LOCAL z
        z = 10
        RETURN z / IIF(k = 0, "none", k)
    ENDPROC
ENDDEFINE
