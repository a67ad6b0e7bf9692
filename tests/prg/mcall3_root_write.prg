* name.member = value where the object stays in its LOCAL while the value
* is computed: type changes in the loop, hooks, visibility, members added
* at run time, objects as values, a LOCAL that holds no object, and errors
* with their numbers.
PRIVATE pObj
LOCAL o, e, i, x, s, p
o = CREATEOBJECT("box")
* Integer counting past the top turns numeric; then text.
o.n = 9223372036854775805
FOR i = 1 TO 4
    o.n = o.n + 1
ENDFOR
? "past the top:", VARTYPE(o.n), o.n > 9200000000000000000.0
o.n = "a"
FOR i = 1 TO 3
    o.n = o.n + "b"
ENDFOR
? "text:", o.n
* In a method, through THIS, with the value's type changing.
? "method:", o.bump(3), o.bump(2.5), VARTYPE(o.n)
* An object as the value, replaced, then dropped: DESTROY once each.
x = CREATEOBJECT("noisy", "first")
o.n = x
x = CREATEOBJECT("noisy", "second")
o.n = x
x = .NULL.
? "object held:", o.n.cName
o.n = 0
? "dropped"
* An ASSIGN hook still runs.
o.h = 5
o.h = o.h + 1
? "hook:", o.h, o.hooked
* Protected and hidden members from outside; members added at run time.
TRY
    o.secret = o.n + 1
CATCH TO e
    ? "protected:", e.ErrorNo
ENDTRY
? "inside:", o.set_secret(7)
ADDPROPERTY(o, "extra", 1)
o.extra = o.extra + 1
o.n = o.n + 2
? "added:", o.extra, o.n
* Missing member, errors in the value, a LOCAL holding no object.
TRY
    o.nosuch = o.n + 1
CATCH TO e
    ? "missing:", e.ErrorNo
ENDTRY
TRY
    o.n = o.n + "x"
CATCH TO e
    ? "in value:", e.ErrorNo, o.n
ENDTRY
p = .F.
TRY
    p.n = 1
CATCH TO e
    ? "logical root:", e.ErrorNo
ENDTRY
p = 5
TRY
    p.n = p + 1
CATCH TO e
    ? "numeric root:", e.ErrorNo
ENDTRY
TRY
    o.n = o.missing + 1
CATCH TO e
    ? "missing in value:", e.ErrorNo
ENDTRY
* A private root and a parameter root.
pObj = CREATEOBJECT("box")
pObj.n = pObj.n + 10
? "private:", pObj.n, via_param(pObj)
* A parameter passed by reference as the root.
x = .F.
TRY
    by_ref(@x)
CATCH TO e
    ? "by reference, no object:", e.ErrorNo
ENDTRY
x = CREATEOBJECT("box")
by_ref(@x)
? "by reference:", x.n
* A value read through another object's path.
o.n = pObj.n * 2 + o.n
? "path value:", o.n
* The LOCAL is the last holder: the object lives through the write.
s = CREATEOBJECT("noisy", "only")
s.cName = s.cName + "!"
? "last holder:", s.cName
s = .NULL.
? "end"

FUNCTION by_ref
    LPARAMETERS r
    r.n = r.n + 5

FUNCTION via_param
    LPARAMETERS b
    b.n = b.n + 1
    RETURN b.n

DEFINE CLASS box AS Custom
    n = 0
    h = 0
    hooked = 0
    PROTECTED secret
    secret = 1
    PROCEDURE h_assign
        LPARAMETERS v
        THIS.hooked = THIS.hooked + 1
        THIS.h = v * 10
    ENDPROC
    PROCEDURE bump
        LPARAMETERS k
        THIS.n = k
        THIS.n = THIS.n + k
        RETURN THIS.n
    ENDPROC
    PROCEDURE set_secret
        LPARAMETERS k
        THIS.secret = THIS.secret + k
        RETURN THIS.secret
    ENDPROC
ENDDEFINE

DEFINE CLASS noisy AS Custom
    cName = ""
    PROCEDURE Init
        LPARAMETERS c
        THIS.cName = c
    ENDPROC
    PROCEDURE Destroy
        ?? " [destroy " + THIS.cName + "]"
    ENDPROC
ENDDEFINE
