* When a member call or a property write holds the last reference to an
* object, the object goes once the operation ends, after its arguments.
PUBLIC pHold
LOCAL o, e
* A temporary receiver: destroyed when the call returns.
? "temporary:", CREATEOBJECT("loud", "t1").inc()
* The method drops the only variable holding its object.
pHold = CREATEOBJECT("loud", "g1")
? "dropped inside:", pHold.forget()
? "after:", VARTYPE(pHold)
* The receiver and an argument are both last references: the argument
* goes first, then the receiver.
pHold = CREATEOBJECT("loud", "g2")
? "both:", pHold.take_and_forget(CREATEOBJECT("loud", "arg"))
* A property write through a temporary object.
CREATEOBJECT("loud", "w1").n = 5
? "write done"
* A property write whose value is the last reference to another object,
* replacing an object held by the property.
o = CREATEOBJECT("loud", "holder")
o.n = CREATEOBJECT("loud", "first")
o.n = CREATEOBJECT("loud", "second")
? "replaced:", o.n.cName
o.n = 0
* THIS released while the method writes to it.
pHold = CREATEOBJECT("loud", "g3")
pHold.write_after_forget()
? "write after forget:", VARTYPE(pHold)
* Errors in the method and in the write keep their numbers.
o = CREATEOBJECT("loud", "err")
TRY
    o.fail()
CATCH TO e
    ? "error in method:", e.ErrorNo, VARTYPE(o), o.cName, o.n
ENDTRY
TRY
    o.nomember = 1
CATCH TO e
    ? "error in write:", e.ErrorNo
ENDTRY
TRY
    CREATEOBJECT("loud", "err2").fail()
CATCH TO e
    ? "error, temporary:", e.ErrorNo
ENDTRY
* Recursion through one call site, and writes to another object at the
* write site of THIS.
o = CREATEOBJECT("loud", "r")
? "recursion:", o.down(5), o.n
o.other = CREATEOBJECT("loud", "other")
o.poke(o.other)
o.poke(o)
? "other:", o.other.n, o.n
o.other = .NULL.
o = .NULL.
? "end"

DEFINE CLASS loud AS Custom
    n = 0
    cName = ""
    other = .NULL.
    PROCEDURE Init
        LPARAMETERS cName
        THIS.cName = cName
    ENDPROC
    PROCEDURE Destroy
        ?? " [destroy " + THIS.cName + "]"
    ENDPROC
    PROCEDURE inc
        THIS.n = THIS.n + 1
        RETURN THIS.n
    ENDPROC
    PROCEDURE forget
        pHold = .NULL.
        THIS.n = THIS.n + 1
        RETURN THIS.n
    ENDPROC
    PROCEDURE take_and_forget
        LPARAMETERS oArg
        pHold = .NULL.
        RETURN oArg.cName
    ENDPROC
    PROCEDURE write_after_forget
        pHold = 1
        THIS.n = THIS.n + 1
        ?? "n=" + LTRIM(STR(THIS.n))
    ENDPROC
    PROCEDURE fail
        THIS.n = THIS.n + "x"
    ENDPROC
    PROCEDURE down
        LPARAMETERS k
        THIS.n = THIS.n + 1
        RETURN IIF(k = 0, 0, k + THIS.down(k - 1))
    ENDPROC
    PROCEDURE poke
        LPARAMETERS x
        x.n = x.n + 10
        THIS.n = THIS.n + 1
    ENDPROC
ENDDEFINE
