* User function calls run on their caller's interpreter loop: results of
* every kind, LPARAMETERS and PARAMETERS, argument counts, by-reference
* arguments, PRIVATE variables, recursion and its depth limit, errors and
* THROW crossing function frames, TRY inside and around, macros that
* return, and LOCAL objects released when the call ends.
LOCAL e, x, y, i, o
PRIVATE pSeen, depth
* Results of every kind, and a procedure without RETURN.
? "types:", Give(1), Give(2), Give(3), Give(4), VARTYPE(Give(5)), Give(6)
? "object:", Give(7).Name, "nothing:", Nothing()
* LPARAMETERS and PARAMETERS, counts, PCOUNT().
? "lparameters:", Lp(1, "b"), Lp(1), Lp()
? "parameters:", Pp(3, 4), Pp(3)
TRY
    Lp(1, 2, 3)
CATCH TO e
    ? "too many:", e.ErrorNo
ENDTRY
* By reference, and by value.
x = 10
y = 20
ByRef(@x, y)
? "by reference:", x, y
* A PRIVATE of the caller seen by the callee, one of the callee gone after.
pSeen = "caller"
? "private:", SeesPrivate(), pSeen, TYPE("pOwn")
* Recursion, and the depth limit: the error is caught and the frames on the
* way are gone.
? "recursion:", Fact(10), Fib(15)
depth = 0
TRY
    Down(1)
CATCH TO e
    ? "depth limit:", e.ErrorNo, depth > 100
ENDTRY
? "after the limit:", Fact(5)
* An error three frames deep, caught by the caller; a TRY inside a callee
* that catches it itself; THROW from a callee to a TRY two frames up.
TRY
    ? One(0)
CATCH TO e
    ? "caught:", e.ErrorNo, e.Message
ENDTRY
? "caught inside:", CatchesInside(0), CatchesInside(2)
TRY
    Thrower(5)
CATCH TO e
    ? "thrown:", e.UserValue
ENDTRY
* A statement made by macro that returns from the function.
? "macro return:", MacroReturns(4)
* A LOCAL object of a callee is released when the call ends.
o = CREATEOBJECT("Noisy", "outer")
? "local object:", MakesNoisy()
? "loop:", Loop1000()
* An error no TRY catches, three frames deep: the report names the failing
* statement and every frame on the way.
? One(5)
? "never"

FUNCTION Give(k)
    DO CASE
    CASE k = 1
        RETURN 42
    CASE k = 2
        RETURN "text"
    CASE k = 3
        RETURN {^2024-02-29}
    CASE k = 4
        RETURN .NULL.
    CASE k = 5
        RETURN 5 > 3
    CASE k = 6
        RETURN 1.5
    ENDCASE
    RETURN CREATEOBJECT("Custom")
ENDFUNC

PROCEDURE Nothing
ENDPROC

FUNCTION Lp
    LPARAMETERS a, b
    RETURN TRANSFORM(PCOUNT()) + VARTYPE(a) + VARTYPE(b)
ENDFUNC

FUNCTION Pp
    PARAMETERS a, b
    RETURN TRANSFORM(PCOUNT()) + VARTYPE(a) + VARTYPE(b) + TRANSFORM(a)
ENDFUNC

PROCEDURE ByRef(a, b)
    a = a + 1
    b = b + 1
ENDPROC

FUNCTION SeesPrivate
    PRIVATE pOwn
    pOwn = 1
    RETURN pSeen + "/" + Inner()
ENDFUNC

FUNCTION Inner
    RETURN TYPE("pOwn")
ENDFUNC

FUNCTION Fact(n)
    IF n <= 1
        RETURN 1
    ENDIF
    RETURN n * Fact(n - 1)
ENDFUNC

FUNCTION Fib(n)
    IF n < 2
        RETURN n
    ENDIF
    RETURN Fib(n - 1) + Fib(n - 2)
ENDFUNC

PROCEDURE Down(k)
    depth = k
    Down(k + 1)
ENDPROC

FUNCTION One(k)
    RETURN Two(k) + 1
ENDFUNC

FUNCTION Two(k)
    RETURN Three(k) * 2
ENDFUNC

FUNCTION Three(k)
    LOCAL z
    IF k = 5
        ? "programs:", PROGRAM(1), PROGRAM(2), PROGRAM(3)
        RETURN z.Missing
    ENDIF
    z = 10 / k + "x"
    RETURN z
ENDFUNC

FUNCTION CatchesInside(k)
    LOCAL r
    TRY
        r = Three(k)
    CATCH TO e
        r = "inside " + TRANSFORM(e.ErrorNo)
    ENDTRY
    RETURN r
ENDFUNC

PROCEDURE Thrower(k)
    Thrower2(k)
ENDPROC

PROCEDURE Thrower2(k)
    THROW k * 2
ENDPROC

FUNCTION MacroReturns(k)
    LOCAL cmd
    cmd = "RETURN k * 3"
    &cmd
    RETURN -1
ENDFUNC

FUNCTION MakesNoisy
    LOCAL n
    n = CREATEOBJECT("Noisy", "inner")
    RETURN n.Tag
ENDFUNC

FUNCTION Loop1000
    LOCAL i, s
    s = 0
    FOR i = 1 TO 1000
        s = s + Twice(i)
    ENDFOR
    RETURN s
ENDFUNC

FUNCTION Twice(v)
    RETURN v + v
ENDFUNC

DEFINE CLASS Noisy AS Custom
    Tag = ""
    PROCEDURE Init(t)
        THIS.Tag = t
    ENDPROC
    PROCEDURE Destroy
        ? "destroy", THIS.Tag
    ENDPROC
ENDDEFINE
