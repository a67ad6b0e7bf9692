* Method calls run inside their caller's interpreter loop: results,
* parameters, recursion, errors and THROW crossing method frames, TRY in
* the method and around it, and methods reached from built-ins, macros,
* WHEN conditions and DESTROY.
PUBLIC pHold
LOCAL o, e, i, x, y, r, a, cmd
o = CREATEOBJECT("worker")
* Results of every kind, and a procedure without RETURN.
? "types:", o.give(1), o.give(2), o.give(3), o.give(4), VARTYPE(o.give(5)), o.give(6)
? "object:", o.give(7).cName, "nothing:", o.nothing()
* A loop of calls at one place.
FOR i = 1 TO 1000
    o.inc()
ENDFOR
? "loop:", o.n
* PARAMETERS and LPARAMETERS, argument counts, by reference.
? "lparameters:", o.lp(1, "b"), o.lp(1), o.lp()
? "parameters:", o.pp(3, 4), o.pp(3)
x = 10
y = 20
o.byref(@x, y)
? "by reference:", x, y
TRY
    o.lp(1, 2, 3)
CATCH TO e
    ? "too many:", e.ErrorNo
ENDTRY
* Recursion through methods, and the depth limit.
? "recursion:", o.fact(10)
? "recursion 2:", o.fact(5), o.deep2(3)
* Errors inside a method, in its arguments and in a property write.
TRY
    o.bad_add()
CATCH TO e
    ? "in method:", e.ErrorNo, e.Message
ENDTRY
y = "x"
TRY
    o.give(1 + y)
CATCH TO e
    ? "in argument:", e.ErrorNo
ENDTRY
TRY
    o.bad_write()
CATCH TO e
    ? "in write:", e.ErrorNo
ENDTRY
TRY
    o.nosuch()
CATCH TO e
    ? "no method:", e.ErrorNo
ENDTRY
TRY
    ? o.level1(1)
CATCH TO e
    ? "three deep:", e.ErrorNo, o.n
ENDTRY
? "still working:", o.give(1), PROGRAM()
* TRY inside the method, around a call inside the method, FINALLY on the way out.
? "own catch:", o.own_catch()
? "catch below:", o.catch_below()
TRY
    o.throw_through(3)
CATCH TO e
    ? "thrown:", e.UserValue
ENDTRY
? "caught in the middle:", o.catch_middle()
* Where the frames are.
? "stack:", o.where()
* Calls from built-ins and macros, and a RETURN run by a macro statement.
? "evaluate:", EVALUATE("o.give(1) + 1")
cmd = "r = o.give(2)"
&cmd
? "macro:", r
? "macro return:", o.macro_return(), o.macro_return2()
? "sorted:", o.sorted()
* A method reached through a function, and a function through a method.
? "mixed:", twice_of(o, 4), o.via_function(5)
* WHEN conditions that call methods.
pHold = o
y = "x"
TRY
    x = 1 + y
CATCH TO e WHEN pHold.is_number(e.ErrorNo, 12)
    ? "wrong catch"
CATCH TO e WHEN pHold.is_number(e.ErrorNo, 107)
    ? "when:", e.ErrorNo
ENDTRY
* DESTROY calls methods of its own object; a method drops its own object.
pHold = CREATEOBJECT("worker")
pHold.cName = "held"
? "drop:", pHold.drop_self()
? "after drop:", VARTYPE(pHold)
o = .NULL.
? "end"

FUNCTION twice_of
    LPARAMETERS oo, k
    RETURN oo.give(1) + oo.fact(k)

FUNCTION plain
    LPARAMETERS k
    RETURN k * 2

DEFINE CLASS worker AS Custom
    n = 0
    depth = 0
    cName = "w"
    PROCEDURE Destroy
        ?? " [destroy " + THIS.cName + " " + THIS.give(3) + "]"
    ENDPROC
    PROCEDURE inc
        THIS.n = THIS.n + 1
    ENDPROC
    PROCEDURE give
        LPARAMETERS k
        DO CASE
        CASE k = 1
            RETURN 41
        CASE k = 2
            RETURN 2.5
        CASE k = 3
            RETURN "text"
        CASE k = 4
            RETURN {^2024-02-29}
        CASE k = 5
            RETURN .NULL.
        CASE k = 6
            RETURN .F.
        ENDCASE
        RETURN THIS
    ENDPROC
    PROCEDURE nothing
    ENDPROC
    PROCEDURE lp
        LPARAMETERS a, b
        RETURN LTRIM(STR(PCOUNT())) + VARTYPE(a) + VARTYPE(b)
    ENDPROC
    PROCEDURE pp
        PARAMETERS a, b
        RETURN LTRIM(STR(PARAMETERS())) + VARTYPE(a) + VARTYPE(b)
    ENDPROC
    PROCEDURE byref
        LPARAMETERS a, b
        a = a + 1
        b = b + 1
    ENDPROC
    PROCEDURE fact
        LPARAMETERS k
        IF k <= 1
            RETURN 1
        ENDIF
        RETURN k * THIS.fact(k - 1)
    ENDPROC
    PROCEDURE deep
        LPARAMETERS k
        THIS.depth = k
        RETURN THIS.deep(k + 1)
    ENDPROC
    PROCEDURE deep2
        LPARAMETERS k
        RETURN IIF(k = 0, 0, 1 + THIS.deep2(k - 1))
    ENDPROC
    PROCEDURE bad_add
        LOCAL z
        z = 1
        z = z + "a"
    ENDPROC
    PROCEDURE bad_write
        THIS.missing = 1
    ENDPROC
    PROCEDURE level1
        LPARAMETERS k
        THIS.n = -1
        RETURN THIS.level2(k)
    ENDPROC
    PROCEDURE level2
        LPARAMETERS k
        RETURN THIS.level3(k)
    ENDPROC
    PROCEDURE level3
        LPARAMETERS k
        RETURN k / "zero"
    ENDPROC
    PROCEDURE own_catch
        LOCAL e2, s
        s = "start"
        TRY
            s = s + THIS.bad_add()
        CATCH TO e2
            s = s + " caught " + LTRIM(STR(e2.ErrorNo))
        ENDTRY
        RETURN s + " end"
    ENDPROC
    PROCEDURE catch_below
        LOCAL e2
        TRY
            RETURN THIS.level1(2)
        CATCH TO e2
            RETURN "below " + LTRIM(STR(e2.ErrorNo)) + " " + PROGRAM()
        ENDTRY
    ENDPROC
    PROCEDURE throw_through
        LPARAMETERS k
        TRY
            IF k = 0
                THROW "from the bottom"
            ENDIF
            THIS.throw_through(k - 1)
        FINALLY
            ?? "[finally " + LTRIM(STR(k)) + "]"
        ENDTRY
    ENDPROC
    PROCEDURE catch_middle
        LOCAL e2
        TRY
            THIS.throw_through(1)
        CATCH TO e2
            RETURN "middle got " + e2.UserValue
        ENDTRY
        RETURN "not reached"
    ENDPROC
    PROCEDURE where
        RETURN THIS.where2()
    ENDPROC
    PROCEDURE where2
        LOCAL aa[1], k, s
        ASTACKINFO(aa)
        s = PROGRAM() + " " + LTRIM(STR(PROGRAM(-1)))
        FOR k = 1 TO ALEN(aa, 1)
            s = s + " | " + aa[k, 3] + ":" + LTRIM(STR(aa[k, 5]))
        ENDFOR
        RETURN s
    ENDPROC
    PROCEDURE macro_return
        LOCAL c
        c = "RETURN 7"
        &c
        RETURN 8
    ENDPROC
    PROCEDURE macro_return2
        LOCAL c
        c = "RETURN THIS.give(3)"
        &c
        RETURN "not reached"
    ENDPROC
    PROCEDURE sorted
        LOCAL aa[3]
        aa[1] = THIS.give(1)
        aa[2] = THIS.fact(3)
        aa[3] = THIS.fact(4)
        ASORT(aa)
        RETURN LTRIM(STR(aa[1])) + " " + LTRIM(STR(aa[2])) + " " + LTRIM(STR(aa[3]))
    ENDPROC
    PROCEDURE via_function
        LPARAMETERS k
        RETURN plain(k) + THIS.give(1)
    ENDPROC
    PROCEDURE is_number
        LPARAMETERS got, want
        RETURN got = want
    ENDPROC
    PROCEDURE drop_self
        pHold = .NULL.
        RETURN THIS.cName + " " + THIS.give(3)
    ENDPROC
ENDDEFINE
