* A method runs in the data session its object was made in, and the
* caller's session comes back when it returns, at every call of a site.
LOCAL s, a, b, i, r
CREATE TABLE one (w C(4))
s = CREATEOBJECT("Session")
SET DATASESSION TO (s.DataSessionId)
CREATE TABLE two (w C(4))
* b is made in the second session, a in the first.
b = CREATEOBJECT("probe")
SET DATASESSION TO 1
a = CREATEOBJECT("probe")
r = ""
FOR i = 1 TO 3
    r = r + a.where() + "/" + b.where() + "/" + ALIAS() + " "
ENDFOR
? "from session 1:", r
SET DATASESSION TO (s.DataSessionId)
r = ""
FOR i = 1 TO 3
    r = r + a.where() + "/" + b.where() + "/" + ALIAS() + " "
ENDFOR
? "from session 2:", r
SET DATASESSION TO 1
* A method that changes the session leaves its caller's session as it was.
? "switching:", a.switch_to(s.DataSessionId), ALIAS()
? "nested:", b.call_other(a), ALIAS()
USE IN one
SET DATASESSION TO (s.DataSessionId)
USE IN two
SET DATASESSION TO 1

DEFINE CLASS probe AS Custom
    PROCEDURE where
        RETURN LOWER(ALIAS())
    ENDPROC
    PROCEDURE switch_to
        LPARAMETERS n
        SET DATASESSION TO (n)
        RETURN LOWER(ALIAS())
    ENDPROC
    PROCEDURE call_other
        LPARAMETERS o
        RETURN LOWER(ALIAS()) + ">" + o.where() + ">" + LOWER(ALIAS())
    ENDPROC
ENDDEFINE
