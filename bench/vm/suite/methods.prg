* 10^6 calls of a method adding 1 to a property.
LOCAL o, i
o = CREATEOBJECT("counter")
FOR i = 1 TO 1000000
    o.inc()
ENDFOR
? o.n

DEFINE CLASS counter AS Custom
    n = 0
    PROCEDURE inc
        THIS.n = THIS.n + 1
    ENDPROC
ENDDEFINE
