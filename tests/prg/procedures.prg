* Functions, procedures, parameters, by reference, PCOUNT() and DO.
LOCAL a, b
? "call:", add2(3, 4)
? "recursion:", fact(10)
? "pcount:", counted(1, 2, 3), counted()
b = 1
DO bump WITH 5, b
? "do with value:", b
DO bump WITH 5, @b
? "do with reference:", b
a = 10
bumpref(@a)
? "reference call:", a
? "private seen by callee:", private_demo()

FUNCTION add2(x, y)
    RETURN x + y
ENDFUNC

FUNCTION fact(n)
    IF n <= 1
        RETURN 1
    ENDIF
    RETURN n * fact(n - 1)
ENDFUNC

FUNCTION counted
    PARAMETERS p1, p2, p3
    RETURN PCOUNT()
ENDFUNC

PROCEDURE bump
    PARAMETERS step, target
    target = target + step
ENDPROC

PROCEDURE bumpref(v)
    v = v + 1
ENDPROC

FUNCTION private_demo
    PRIVATE hidden
    hidden = "visible"
    RETURN reader()
ENDFUNC

FUNCTION reader
    RETURN hidden
ENDFUNC
