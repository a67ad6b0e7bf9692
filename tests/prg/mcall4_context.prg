* What a method call run inside its caller's loop must put back when it
* ends: THIS and the member context through methods, functions and other
* objects; the method's PRIVATE variables and LOCAL objects; PROTECTED
* and HIDDEN members seen from inside and refused from outside after the
* call; PCOUNT() and PARAMETERS() of the caller after a call; and an
* error inside a method caught around its call. Everything runs twice: the
* second pass makes its calls through what the member sites learnt in the
* first, inside the caller's loop.
PRIVATE pShared
LOCAL pass
FOR pass = 1 TO 2
    ? "pass", pass
    run_all()
NEXT
? "end"

PROCEDURE run_all
LOCAL a, b, e, r, i
a = CREATEOBJECT("node", "a")
b = CREATEOBJECT("node", "b")
* THIS through a method of another object and a function between them.
? "this:", a.visit(b), a.cName, b.cName
? "through function:", a.via_function(b)
* A method's PRIVATE hides the caller's and is gone after the call; a
* function the method calls sees it.
pShared = "caller"
? "private:", a.own_private(), pShared, TYPE("pOwn")
* A LOCAL object of the method is destroyed when the method returns,
* before the caller goes on; one returned to the caller lives on.
? "local object:", a.make_local()
r = a.make_returned()
? "returned:", r.cTag
r = .NULL.
* PROTECTED and HIDDEN members: reached from the object's methods, refused
* from outside after a call that used them.
? "inside:", a.use_members()
TRY
    ? a.hidden_one()
CATCH TO e
    ? "hidden from outside:", e.ErrorNo
ENDTRY
TRY
    ? a.protected_one()
CATCH TO e
    ? "protected from outside:", e.ErrorNo
ENDTRY
TRY
    ? a.nProtected
CATCH TO e
    ? "protected property from outside:", e.ErrorNo
ENDTRY
* One call site of a HIDDEN method and a PROTECTED property, reached from
* inside a method first (twice, so that the second call runs from what the
* sites learnt) and from outside after it returned.
r = ""
FOR i = 1 TO 2
    r = r + a.through_site() + " "
NEXT
? "site inside:", r
TRY
    ? reach_hidden(a)
CATCH TO e
    ? "site outside:", e.ErrorNo
ENDTRY
TRY
    ? read_protected(a)
CATCH TO e
    ? "site outside, property:", e.ErrorNo
ENDTRY
* PCOUNT() and PARAMETERS() of the caller after calls with other counts.
? "counts:", a.counts(1, 2, 3)
* An error inside a method caught by the TRY around its caller's call;
* THIS and the counts of the caller are its own again.
TRY
    ? a.fails()
CATCH TO e
    ? "caught:", e.ErrorNo, a.counts(1)
ENDTRY
* A loop of calls that switch THIS back and forth.
r = ""
FOR i = 1 TO 3
    r = r + a.name_of(b) + b.name_of(a) + " "
ENDFOR
? "loop:", r
* Methods called while a method's DESTROY runs at its return.
? "destroy calls:", b.destroy_calls()
ENDPROC

FUNCTION call_back
    LPARAMETERS o, k
    RETURN o.tag_with(k) + "/" + TYPE("pOwn")

FUNCTION sees_private
    RETURN pShared + "+" + pOwn

FUNCTION reach_hidden
    LPARAMETERS o
    RETURN o.hidden_one()

FUNCTION read_protected
    LPARAMETERS o
    RETURN o.nProtected

DEFINE CLASS node AS Custom
    cName = ""
    PROTECTED nProtected
    nProtected = 7
    HIDDEN nHidden
    nHidden = 8
    PROCEDURE Init(t)
        THIS.cName = t
    ENDPROC
    PROCEDURE visit(other)
        LOCAL s
        s = THIS.cName + ">" + other.tag_with(THIS.cName)
        RETURN s + ">" + THIS.cName
    ENDPROC
    PROCEDURE tag_with(k)
        RETURN THIS.cName + "(" + k + ")"
    ENDPROC
    PROCEDURE via_function(other)
        RETURN call_back(other, THIS.cName) + ":" + THIS.cName
    ENDPROC
    PROCEDURE name_of(other)
        RETURN THIS.cName + other.tag_with(THIS.cName)
    ENDPROC
    PROCEDURE own_private
        PRIVATE pShared, pOwn
        pShared = "method"
        pOwn = "own"
        RETURN sees_private()
    ENDPROC
    PROCEDURE make_local
        LOCAL t
        t = CREATEOBJECT("tracer", "local of " + THIS.cName)
        ?? "[made]"
        RETURN t.cTag
    ENDPROC
    PROCEDURE make_returned
        LOCAL t
        t = CREATEOBJECT("tracer", "kept")
        RETURN t
    ENDPROC
    PROCEDURE use_members
        RETURN TRANSFORM(THIS.nProtected) + TRANSFORM(THIS.nHidden) + " " + ;
            THIS.protected_one() + " " + THIS.hidden_one()
    ENDPROC
    PROCEDURE through_site
        RETURN reach_hidden(THIS) + TRANSFORM(read_protected(THIS))
    ENDPROC
    PROTECTED PROCEDURE protected_one
        RETURN "p" + TRANSFORM(THIS.nHidden)
    ENDPROC
    HIDDEN PROCEDURE hidden_one
        RETURN "h" + TRANSFORM(THIS.nProtected)
    ENDPROC
    PROCEDURE counts
        LPARAMETERS x, y, z
        LOCAL before, inner
        before = TRANSFORM(PCOUNT()) + TRANSFORM(PARAMETERS())
        inner = THIS.one_arg(9)
        RETURN before + " " + inner + " " + TRANSFORM(PCOUNT())
    ENDPROC
    PROCEDURE one_arg(k)
        RETURN TRANSFORM(PCOUNT())
    ENDPROC
    PROCEDURE fails
        LOCAL t
        t = CREATEOBJECT("tracer", "local of failing " + THIS.cName)
        RETURN THIS.tag_with(1)
    ENDPROC
    PROCEDURE destroy_calls
        LOCAL t
        t = CREATEOBJECT("caller_on_destroy", THIS)
        RETURN "returning " + THIS.cName
    ENDPROC
ENDDEFINE

DEFINE CLASS tracer AS Custom
    cTag = ""
    PROCEDURE Init(t)
        THIS.cTag = t
    ENDPROC
    PROCEDURE Destroy
        ?? "[destroy " + THIS.cTag + "]"
    ENDPROC
ENDDEFINE

DEFINE CLASS caller_on_destroy AS Custom
    oOther = .NULL.
    PROCEDURE Init(o)
        THIS.oOther = o
    ENDPROC
    PROCEDURE Destroy
        ?? "[destroy sees " + THIS.oOther.tag_with("d") + " " + THIS.Class + "]"
        THIS.oOther = .NULL.
    ENDPROC
ENDDEFINE
