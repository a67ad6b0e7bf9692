* Method calls and property accesses at one place in the code reached by
* objects of several classes, by subclasses that override or inherit, by
* objects that gained members at run time, and with errors.
LOCAL a, i, o, s, e, k
* One call site, two classes with a method of the same name.
a = CREATEOBJECT("shape_list")
s = ""
FOR i = 1 TO 6
    s = s + a.item(i).describe() + " "
ENDFOR
? "two classes:", s
* Overriding, inheriting and DODEFAULT at one site.
s = ""
FOR i = 1 TO 3
    o = IIF(i = 1, CREATEOBJECT("animal"), IIF(i = 2, CREATEOBJECT("dog"), CREATEOBJECT("puppy")))
    s = s + speak_of(o) + "/" + o.legs() + " "
ENDFOR
? "subclasses:", s
* More classes at one site than it keeps.
s = ""
FOR i = 1 TO 14
    o = CREATEOBJECT("k" + LTRIM(STR(MOD(i - 1, 7) + 1)))
    s = s + LTRIM(STR(o.id())) + " "
ENDFOR
? "many classes:", s
* Members added at run time between calls of one site.
s = ""
FOR i = 1 TO 4
    o = CREATEOBJECT("counter")
    IF i >= 3
        ADDPROPERTY(o, "extra", i)
    ENDIF
    o.bump()
    o.bump()
    s = s + LTRIM(STR(o.n)) + ":" + LTRIM(STR(o.twice())) + " "
ENDFOR
? "added members:", s
o = CREATEOBJECT("counter")
o.bump()
TRY
    ADDPROPERTY(o, "bump", 1)
    ? "property over a method:", o.bump
    o.bump()
    ? "call after:", o.n
CATCH TO e
    ? "property over a method:", e.ErrorNo
ENDTRY
* The value a method writes changes type at one write site.
o = CREATEOBJECT("counter")
o.n = 9223372036854775806
o.bump()
? "at the top:", o.n
o.bump()
? "past the top:", VARTYPE(o.n), o.n > 9200000000000000000.0
o.n = "a"
o.bump_text()
o.bump_text()
? "text:", o.n
o.n = CREATEOBJECT("noisy")
o.n = 2
o.bump()
? "object replaced:", o.n
* Visibility checked at every call of a site.
s = ""
FOR i = 1 TO 2
    o = IIF(i = 1, CREATEOBJECT("open"), CREATEOBJECT("closed"))
    TRY
        s = s + o.secret() + " "
    CATCH TO e
        s = s + LTRIM(STR(e.ErrorNo)) + " "
    ENDTRY
ENDFOR
o = CREATEOBJECT("closed")
s = s + o.ask() + " "
o = CREATEOBJECT("open")
s = s + o.ask()
? "visibility:", s
* Errors at a site that has seen a class with the method.
s = ""
FOR i = 1 TO 5
    DO CASE
    CASE i = 1
        k = CREATEOBJECT("counter")
    CASE i = 2
        k = CREATEOBJECT("animal")
    CASE i = 3
        k = 5
    CASE i = 4
        k = .NULL.
    OTHERWISE
        k = CREATEOBJECT("counter")
    ENDCASE
    TRY
        k.bump(1, 2)
        s = s + "ok "
    CATCH TO e
        s = s + LTRIM(STR(e.ErrorNo)) + " "
    ENDTRY
    TRY
        k.bump()
        s = s + "ok "
    CATCH TO e
        s = s + LTRIM(STR(e.ErrorNo)) + " "
    ENDTRY
ENDFOR
? "errors:", s
* Results of every kind come back from a method, and arguments go in.
o = CREATEOBJECT("echo")
? "results:", o.give(1), o.give("s"), o.give(.T.), o.give(2.5), o.give(o).Class, o.give()
? "done"

FUNCTION speak_of(x)
    RETURN x.speak()
ENDFUNC

DEFINE CLASS shape_list AS Custom
    DIMENSION items[2]
    PROCEDURE Init
        THIS.items[1] = CREATEOBJECT("circle")
        THIS.items[2] = CREATEOBJECT("square")
    ENDPROC
    FUNCTION item(i)
        RETURN THIS.items[MOD(i - 1, 2) + 1]
    ENDFUNC
ENDDEFINE

DEFINE CLASS circle AS Custom
    FUNCTION describe
        RETURN "circle"
    ENDFUNC
ENDDEFINE

DEFINE CLASS square AS Custom
    FUNCTION describe
        RETURN "square"
    ENDFUNC
ENDDEFINE

DEFINE CLASS animal AS Custom
    FUNCTION speak
        RETURN "..."
    ENDFUNC
    FUNCTION legs
        RETURN "4"
    ENDFUNC
ENDDEFINE

DEFINE CLASS dog AS animal
    FUNCTION speak
        RETURN "woof " + DODEFAULT()
    ENDFUNC
ENDDEFINE

DEFINE CLASS puppy AS dog
    FUNCTION legs
        RETURN "wobbly " + DODEFAULT()
    ENDFUNC
ENDDEFINE

DEFINE CLASS k1 AS Custom
    FUNCTION id
        RETURN 1
    ENDFUNC
ENDDEFINE
DEFINE CLASS k2 AS Custom
    FUNCTION id
        RETURN 2
    ENDFUNC
ENDDEFINE
DEFINE CLASS k3 AS Custom
    FUNCTION id
        RETURN 3
    ENDFUNC
ENDDEFINE
DEFINE CLASS k4 AS Custom
    FUNCTION id
        RETURN 4
    ENDFUNC
ENDDEFINE
DEFINE CLASS k5 AS Custom
    FUNCTION id
        RETURN 5
    ENDFUNC
ENDDEFINE
DEFINE CLASS k6 AS k5
ENDDEFINE
DEFINE CLASS k7 AS k6
    FUNCTION id
        RETURN 7
    ENDFUNC
ENDDEFINE

DEFINE CLASS counter AS Custom
    n = 0
    PROCEDURE bump
        THIS.n = THIS.n + 1
    ENDPROC
    PROCEDURE bump_text
        THIS.n = THIS.n + "b"
    ENDPROC
    FUNCTION twice
        RETURN THIS.n * 2
    ENDFUNC
ENDDEFINE

DEFINE CLASS open AS Custom
    FUNCTION secret
        RETURN "open"
    ENDFUNC
    FUNCTION ask
        RETURN THIS.secret()
    ENDFUNC
ENDDEFINE

DEFINE CLASS closed AS open
    PROTECTED FUNCTION secret
        RETURN "closed"
    ENDFUNC
ENDDEFINE

DEFINE CLASS echo AS Custom
    FUNCTION give(v)
        RETURN v
    ENDFUNC
ENDDEFINE

DEFINE CLASS noisy AS Custom
    PROCEDURE Destroy
        ? "noisy destroyed"
    ENDPROC
ENDDEFINE
