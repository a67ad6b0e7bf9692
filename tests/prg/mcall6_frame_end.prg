* How a method frame ends: a frame that bound no name and holds only
* numbers and strings in its slots and arguments ends with one walk over
* them, any other the general way. Each case runs in a loop, so that the
* later rounds take the path the call sites learnt; objects are destroyed
* in the same order either way: the method's own variables first, then the
* arguments, then a receiver whose last reference the call held.
PUBLIC pHold, pName
LOCAL o, i, r, s, c
o = CREATEOBJECT("tracked", "o")
pName = "caller's"
c = "kept"
s = ""
* Strings and numbers only, in LOCALs and arguments.
FOR i = 1 TO 3
    s = s + o.plain("a" + LTRIM(STR(i)), i) + " "
ENDFOR
? "plain:", s, c, o.n
* A LOCAL holding the last reference to an object, between strings.
FOR i = 1 TO 2
    ?? "[call]"
    r = o.own_object("l" + LTRIM(STR(i)))
    ? "own object:", r
ENDFOR
* An argument holding the last reference to an object, after a string one.
FOR i = 1 TO 2
    ?? "[call]"
    r = o.takes("s" + LTRIM(STR(i)), CREATEOBJECT("tracked", "arg" + LTRIM(STR(i))), i)
    ? "argument:", r
ENDFOR
* Both, on a temporary receiver: local, argument, receiver.
FOR i = 1 TO 2
    ?? "[call]"
    r = CREATEOBJECT("tracked", "recv").both(CREATEOBJECT("tracked", "arg"), "x")
    ? "temporary receiver:", r
ENDFOR
* The receiver's only variable dropped inside a method with string
* arguments: the object goes once the arguments are popped.
FOR i = 1 TO 2
    pHold = CREATEOBJECT("tracked", "held" + LTRIM(STR(i)))
    ?? "[call]"
    r = pHold.drop_holder("t", i)
    ? "dropped holder:", r, VARTYPE(pHold)
ENDFOR
* A PRIVATE of the method hides the caller's variable until it returns.
FOR i = 1 TO 2
    r = o.with_private("p" + LTRIM(STR(i)))
    ? "private:", r, pName
ENDFOR
* The caller's member context comes back after a nested call that ends
* by the walk, and after one that ends the general way.
FOR i = 1 TO 2
    ? "nested:", o.nested(CREATEOBJECT("tracked", "inner"))
ENDFOR
o = .NULL.
? "end"

DEFINE CLASS tracked AS Custom
    cName = ""
    n = 0
    PROCEDURE Init(c)
        THIS.cName = c
    ENDPROC
    PROCEDURE Destroy
        ?? "[destroy " + THIS.cName + "]"
    ENDPROC
    PROCEDURE plain(cText, nNum)
        LOCAL cMore, nMore
        cMore = cText + "-" + THIS.cName
        nMore = nNum * 2
        THIS.n = THIS.n + nMore
        RETURN cMore + "=" + LTRIM(STR(nMore))
    ENDPROC
    PROCEDURE own_object(c)
        LOCAL cBefore, oLocal, cAfter
        cBefore = "b" + c
        oLocal = CREATEOBJECT("tracked", c)
        cAfter = "a" + c
        RETURN cBefore + cAfter + oLocal.cName
    ENDPROC
    PROCEDURE takes(cText, oArg, nNum)
        LOCAL cLocal
        cLocal = cText + oArg.cName
        RETURN cLocal + LTRIM(STR(nNum))
    ENDPROC
    PROCEDURE both(oArg, cText)
        LOCAL oLocal
        oLocal = CREATEOBJECT("tracked", "local")
        RETURN THIS.cName + cText + oArg.cName + oLocal.cName
    ENDPROC
    PROCEDURE drop_holder(cText, nNum)
        pHold = .NULL.
        RETURN cText + LTRIM(STR(nNum)) + THIS.cName
    ENDPROC
    PROCEDURE with_private(c)
        PRIVATE pName
        pName = "method's " + c
        RETURN show_name() + "/" + THIS.cName
    ENDPROC
    PROCEDURE nested(oOther)
        LOCAL r
        r = oOther.plain("x", 1) + ">" + THIS.cName + ">" + PROGRAM()
        r = r + "|" + oOther.both(CREATEOBJECT("tracked", "deep"), "y") + ">" + THIS.cName
        RETURN r
    ENDPROC
ENDDEFINE

PROCEDURE show_name
RETURN pName
