* Property reads straight from a variable or THIS and plain writes: hooks,
* visibility, properties added and removed, one site seeing several
* classes, a held object replaced.
LOCAL o, k, a1, a2, a3, i, e
o = CREATEOBJECT("base")
? "plain:", o.n, o.Peek(), o.PeekHidden()
ADDPROPERTY(o, "extra", 5)
? "added:", o.extra, o.n
REMOVEPROPERTY(o, "extra")
TRY
    ? o.extra
CATCH TO e
    ? "removed:", e.ErrorNo
ENDTRY
TRY
    ? o.secret
CATCH TO e
    ? "protected from outside:", e.ErrorNo
ENDTRY
TRY
    ? o.hid
CATCH TO e
    ? "hidden from outside:", e.ErrorNo
ENDTRY
a1 = CREATEOBJECT("base")
a2 = CREATEOBJECT("hooked")
a3 = CREATEOBJECT("other")
FOR i = 1 TO 6
    k = IIF(MOD(i, 3) = 1, a1, IIF(MOD(i, 3) = 2, a2, a3))
    ?? k.n, ""
ENDFOR
?
k = CREATEOBJECT("hooked")
? "hook from inside:", k.Peek()
TRY
    ? k.PeekParentHidden()
CATCH TO e
    ? "hidden from a subclass:", e.ErrorNo
ENDTRY
k = .NULL.
TRY
    ? k.n
CATCH TO e
    ? "after release:", e.ErrorNo
ENDTRY
k = CREATEOBJECT("base")
? "again:", k.n
o.n = "text"
o.n = o.n + "!"
? "written:", o.n
k = CREATEOBJECT("hooked")
k.n = 3
? "assign hook:", k.Stored()
o.n = CREATEOBJECT("noisy")
o.n = 1
? "held object replaced:", o.n
TRY
    o.secret = 5
CATCH TO e
    ? "protected write from outside:", e.ErrorNo
ENDTRY
? "protected write inside:", o.SetSecret(8)
? "done"

DEFINE CLASS base AS Custom
    n = 1
    PROTECTED secret
    secret = 2
    HIDDEN hid
    hid = 3
    FUNCTION Peek
        RETURN THIS.n + THIS.secret
    ENDFUNC
    FUNCTION PeekHidden
        RETURN THIS.hid
    ENDFUNC
    FUNCTION SetSecret(v)
        THIS.secret = v
        RETURN THIS.secret
    ENDFUNC
ENDDEFINE

DEFINE CLASS hooked AS base
    n = 7
    m = 0
    FUNCTION PeekParentHidden
        RETURN THIS.hid
    ENDFUNC
    FUNCTION Stored
        RETURN THIS.m
    ENDFUNC
    PROCEDURE n_assign(v)
        THIS.m = v * 10
    ENDPROC
    FUNCTION n_access
        RETURN THIS.n * 100
    ENDFUNC
ENDDEFINE

DEFINE CLASS other AS Custom
    n = "x"
ENDDEFINE

DEFINE CLASS noisy AS Custom
    PROCEDURE Destroy
        ? "noisy destroyed"
    ENDPROC
ENDDEFINE
