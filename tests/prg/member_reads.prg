* Property reads straight from a variable or THIS: hooks, visibility,
* properties added and removed, one read site seeing several classes.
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
ENDDEFINE

DEFINE CLASS hooked AS base
    n = 7
    FUNCTION PeekParentHidden
        RETURN THIS.hid
    ENDFUNC
    FUNCTION n_access
        RETURN THIS.n * 100
    ENDFUNC
ENDDEFINE

DEFINE CLASS other AS Custom
    n = "x"
ENDDEFINE
