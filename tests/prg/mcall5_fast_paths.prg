* Method calls without arguments on a variable, and THIS.n reads and
* writes without subscripts, go straight to the method's frame and to the
* stored value once their site has seen the object's class. Everything
* runs in loops, so that the later rounds go through what the sites learnt:
* receivers released inside their own method, THIS reassigned, sites
* reached by classes of different layouts, members added and removed at
* run time, hidden and protected properties, hooks, values of every kind,
* errors unwinding through a method, and nested calls on other objects.
PUBLIC pHold
LOCAL o, a, b, i, s, e, k, aObj[4]

* The only variable holding the receiver is dropped inside the method:
* the object lives until the method returns, DESTROY runs once after.
FOR i = 1 TO 3
    pHold = CREATEOBJECT("tracked", "p" + LTRIM(STR(i)))
    ?? "[call]"
    pHold.drop_holder()
    ? "after", i, VARTYPE(pHold)
ENDFOR
* The same through a PRIVATE of the calling procedure, read by its slot.
drop_own_private()
* A LOCAL receiver whose method replaces THIS: the caller's object lives on.
o = CREATEOBJECT("tracked", "local")
FOR i = 1 TO 3
    o.replace_this()
ENDFOR
? "this replaced:", o.cName, o.n
o = .NULL.
? "local dropped"

* One THIS.n site reached by classes whose properties sit at different
* places, by a subclass that adds properties and one that redefines n.
aObj[1] = CREATEOBJECT("layout_a")
aObj[2] = CREATEOBJECT("layout_b")
aObj[3] = CREATEOBJECT("layout_c")
aObj[4] = CREATEOBJECT("layout_d")
s = ""
FOR i = 1 TO 12
    k = MOD(i - 1, 4) + 1
    s = s + aObj[k].bump() + " "
ENDFOR
? "layouts:", s
? "others untouched:", aObj[1].x, aObj[2].x, aObj[3].x, aObj[3].y, aObj[4].y

* Members added and removed at run time between calls of the same sites.
o = CREATEOBJECT("layout_a")
s = ""
FOR i = 1 TO 6
    DO CASE
    CASE i = 3
        ADDPROPERTY(o, "extra", 100)
    CASE i = 5
        REMOVEPROPERTY(o, "extra")
    ENDCASE
    s = s + o.bump() + "/" + o.extra_or_none() + " "
ENDFOR
? "added and removed:", s
o = CREATEOBJECT("layout_a")
ADDPROPERTY(o, "n", 50)
? "n added over the class's:", o.bump(), o.bump(), o.n

* Values of every kind through THIS.n, back and forth at the same sites.
o = CREATEOBJECT("layout_a")
s = ""
FOR i = 1 TO 8
    DO CASE
    CASE i = 2
        o.n = "text"
    CASE i = 3
        o.n = 2.5
    CASE i = 4
        o.n = {^2024-02-29}
    CASE i = 5
        o.n = CREATEOBJECT("tracked", "held")
    CASE i = 6
        o.n = .NULL.
    CASE i = 7
        o.n = 9223372036854775807
    ENDCASE
    s = s + o.describe() + " "
ENDFOR
? "kinds:", s
o.set_to_object()
o.set_to_object()
o.n = 0
? "object values replaced"

* Hidden and protected properties: reached through THIS, refused from
* outside at a site that has read them from inside.
a = CREATEOBJECT("guarded")
b = CREATEOBJECT("guarded_child")
s = ""
FOR i = 1 TO 3
    s = s + a.read_inside() + " " + b.read_inside() + " " + b.child_reads() + " "
ENDFOR
? "inside:", s
FOR i = 1 TO 2
    TRY
        ? a.nProtected
    CATCH TO e
        ? "protected from outside:", e.ErrorNo
    ENDTRY
    TRY
        ? b.peek_hidden_of(a)
    CATCH TO e
        ? "hidden of another object:", e.ErrorNo
    ENDTRY
    TRY
        ? a.peek_hidden_of(b)
    CATCH TO e
        ? "hidden, parent part of another object:", e.ErrorNo
    ENDTRY
ENDFOR

* A site that learnt a plain property meets a class with hooks on it.
aObj[1] = CREATEOBJECT("layout_a")
aObj[2] = CREATEOBJECT("hooked")
s = ""
FOR i = 1 TO 6
    s = s + aObj[MOD(i - 1, 2) + 1].bump() + " "
ENDFOR
? "hooks:", s, aObj[2].reads, aObj[2].writes

* Errors inside a method called without arguments unwind it; the object
* stays whole and is destroyed once.
o = CREATEOBJECT("tracked", "failing")
FOR i = 1 TO 3
    TRY
        o.fail()
    CATCH TO e
        ?? "[caught " + LTRIM(STR(e.ErrorNo)) + " " + LTRIM(STR(o.n)) + "]"
    ENDTRY
ENDFOR
? "after errors:", o.cName, o.n
pHold = CREATEOBJECT("tracked", "dropped then failing")
TRY
    pHold.drop_then_fail()
CATCH TO e
    ? "dropped then failed:", e.ErrorNo, VARTYPE(pHold)
ENDTRY
o = .NULL.

* Nested calls on other objects, and back on the first.
a = CREATEOBJECT("tracked", "a")
b = CREATEOBJECT("tracked", "b")
a.other = b
b.other = a
FOR i = 1 TO 3
    a.ping(3)
ENDFOR
? "nested:", a.n, b.n
a.other = .NULL.
b.other = .NULL.
a = .NULL.
b = .NULL.
? "end"

PROCEDURE drop_own_private
PRIVATE pMine
LOCAL i
FOR i = 1 TO 3
    pMine = CREATEOBJECT("tracked", "m" + LTRIM(STR(i)))
    ?? "[call]"
    pMine.drop_mine()
    ? "private after", i, VARTYPE(pMine)
ENDFOR
ENDPROC

DEFINE CLASS tracked AS Custom
    cName = ""
    n = 0
    other = .NULL.
    PROCEDURE Init(c)
        THIS.cName = c
    ENDPROC
    PROCEDURE Destroy
        ?? "[destroy " + THIS.cName + "]"
    ENDPROC
    PROCEDURE drop_holder
        pHold = .NULL.
        THIS.n = THIS.n + 1
        ?? "[still " + THIS.cName + " " + LTRIM(STR(THIS.n)) + "]"
    ENDPROC
    PROCEDURE drop_mine
        pMine = 0
        THIS.n = THIS.n + 1
        ?? "[still " + THIS.cName + " " + LTRIM(STR(THIS.n)) + "]"
    ENDPROC
    PROCEDURE replace_this
        THIS.n = THIS.n + 1
        THIS = .NULL.
        THIS = 5
    ENDPROC
    PROCEDURE fail
        THIS.n = THIS.n + 1
        THIS.n = THIS.n + "x"
    ENDPROC
    PROCEDURE drop_then_fail
        pHold = .NULL.
        ?? "[" + THIS.cName + " alive]"
        THIS.n = THIS.n + "x"
    ENDPROC
    PROCEDURE ping(k)
        THIS.n = THIS.n + 1
        IF k > 0
            THIS.other.ping(k - 1)
        ENDIF
    ENDPROC
ENDDEFINE

DEFINE CLASS layout_a AS Custom
    n = 0
    x = "a"
    FUNCTION bump
        THIS.n = THIS.n + 1
        RETURN LTRIM(STR(THIS.n))
    ENDFUNC
    FUNCTION extra_or_none
        RETURN IIF(PEMSTATUS(THIS, "extra", 5), LTRIM(STR(THIS.extra)), "-")
    ENDFUNC
    FUNCTION describe
        LOCAL t
        t = VARTYPE(THIS.n)
        IF t = "N"
            THIS.n = THIS.n + 1
        ENDIF
        RETURN t + IIF(t = "O", THIS.n.cName, TRANSFORM(THIS.n))
    ENDFUNC
    PROCEDURE set_to_object
        THIS.n = CREATEOBJECT("tracked", "from method")
    ENDPROC
ENDDEFINE

DEFINE CLASS layout_b AS Custom
    x = "b"
    y = 0
    z = 0
    n = 100
    FUNCTION bump
        THIS.n = THIS.n + 1
        RETURN LTRIM(STR(THIS.n))
    ENDFUNC
ENDDEFINE

DEFINE CLASS layout_c AS layout_a
    y = "c"
    FUNCTION bump
        RETURN "c" + DODEFAULT()
    ENDFUNC
ENDDEFINE

DEFINE CLASS layout_d AS layout_b
    y = "d"
    n = 1000
ENDDEFINE

DEFINE CLASS guarded AS Custom
    PROTECTED nProtected
    nProtected = 1
    HIDDEN nHidden
    nHidden = 10
    FUNCTION read_inside
        THIS.nProtected = THIS.nProtected + 1
        THIS.nHidden = THIS.nHidden + 1
        RETURN LTRIM(STR(THIS.nProtected)) + ":" + LTRIM(STR(THIS.nHidden))
    ENDFUNC
    FUNCTION peek_hidden_of(other)
        RETURN other.nHidden
    ENDFUNC
ENDDEFINE

DEFINE CLASS guarded_child AS guarded
    FUNCTION child_reads
        RETURN "p" + LTRIM(STR(THIS.nProtected))
    ENDFUNC
ENDDEFINE

DEFINE CLASS hooked AS Custom
    n = 0
    reads = 0
    writes = 0
    FUNCTION n_access
        THIS.reads = THIS.reads + 1
        RETURN THIS.n * 10
    ENDFUNC
    PROCEDURE n_assign(v)
        THIS.writes = THIS.writes + 1
        THIS.n = v
    ENDPROC
    FUNCTION bump
        THIS.n = THIS.n + 1
        RETURN LTRIM(STR(THIS.n))
    ENDFUNC
ENDDEFINE
