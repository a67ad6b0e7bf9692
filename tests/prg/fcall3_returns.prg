* How a user function's frame ends and what its return reads: a parameter
* or LOCAL returned by its plain name while a table with a field of that
* name is current (the field wins), PARAMETERS and PRIVATE of the same name,
* PCOUNT() of a caller after calls with other counts, a frame that returned
* from inside a TRY, strings, arrays by reference and objects among the
* slots a frame releases, and the slots of one call never seen as declared
* by the next.
LOCAL e, x, arr[3], i, total
* No table yet: the parameter itself, of every scalar kind and a string.
? "plain:", Same(7), Same("seven"), Same(.NULL.), Same(1.25), Same({^2024-01-02})
CREATE CURSOR shadows (n C(6), loc N(3), other L)
APPEND BLANK
REPLACE n WITH "field"
REPLACE loc WITH 99
* The cursor is current: a plain name is its field first.
? "field:", Same(7), LocalNamed(5), Same(7), LocalNamed(5)
* A field the name does not match: the parameter again.
? "other name:", Other(3), Other(4)
* PARAMETERS of the same name: the field still comes first.
? "parameters:", ByParameters(1)
SELECT 0
? "no table:", Same(8), LocalNamed(6), ByParameters(2)
SELECT shadows
* A PRIVATE of the callee's own hides the caller's; both end with it.
PRIVATE pv
pv = "caller"
? "private:", MakesPrivate(1), pv, TYPE("own")
* PCOUNT() of the caller after calls that passed other counts.
? "pcount:", Counts(1, 2, 3), Counts(1), Counts()
* A function that returned from inside its TRY: the caller's TRY, not its,
* catches the next error.
TRY
    x = InsideTry(1)
    x = x + "text"
CATCH TO e
    ? "caught by the caller:", e.ErrorNo, x
ENDTRY
* Strings in parameters and LOCALs, released as the frames end.
total = 0
FOR i = 1 TO 300
    total = total + Strings(REPLICATE("a", i), i)
ENDFOR
? "strings:", total
* An array by reference and an object among the arguments.
arr[1] = 1
arr[2] = 2
arr[3] = 3
? "by reference:", Doubles(@arr, 3), arr[1], arr[2], arr[3]
? "object:", Named(CREATEOBJECT("Custom"), "x")
* A call, then one whose slot 2, at the same place on the stack, is a LOCAL
* declared after its first read: not yet a variable there.
x = Two(1, 2)
x = ReadsBeforeDeclaring()
? "fresh slots:", x
* RETURN without a value, fewer arguments than declared, and recursion
* through every kind of frame end.
? "no value:", NoValue(1), Two(1), Depth(40, "s")

FUNCTION Same(n)
    RETURN n
ENDFUNC

FUNCTION LocalNamed(k)
    LOCAL loc
    loc = k * 2
    RETURN loc
ENDFUNC

FUNCTION Other(v)
    RETURN v
ENDFUNC

FUNCTION ByParameters
    PARAMETERS n
    RETURN n
ENDFUNC

FUNCTION MakesPrivate(k)
    PRIVATE pv, own
    pv = "callee"
    own = k
    RETURN pv
ENDFUNC

FUNCTION Counts
    LPARAMETERS a, b, c
    LOCAL before
    before = PCOUNT()
    Same(1)
    Named(CREATEOBJECT("Custom"), "1")
    Strings("ab", 2)
    RETURN TRANSFORM(before) + "/" + TRANSFORM(PCOUNT())
ENDFUNC

FUNCTION InsideTry(k)
    TRY
        RETURN k
    CATCH
        RETURN -1
    ENDTRY
ENDFUNC

FUNCTION Strings(s, k)
    LOCAL t, u
    t = s + "b"
    u = LEFT(t, k)
    RETURN LEN(t) - LEN(u)
ENDFUNC

FUNCTION Doubles(a, count)
    LOCAL j
    FOR j = 1 TO count
        a[j] = a[j] * 2
    ENDFOR
    RETURN count
ENDFUNC

FUNCTION Named(o, suffix)
    RETURN o.Class + suffix
ENDFUNC

FUNCTION ReadsBeforeDeclaring
    PRIVATE r
    TRY
        r = w
    CATCH TO e
        r = e.ErrorNo
    ENDTRY
    LOCAL w
    RETURN r
ENDFUNC

PROCEDURE NoValue(k)
    k = k + 1
ENDPROC

FUNCTION Two(a, b)
    RETURN VARTYPE(a) + VARTYPE(b)
ENDFUNC

FUNCTION Depth(k, s)
    LOCAL t
    t = s + "x"
    IF k = 0
        RETURN LEN(t)
    ENDIF
    RETURN Depth(k - 1, t)
ENDFUNC
