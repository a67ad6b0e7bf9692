* Locals, privates and elements as the virtual machine reads and writes
* them: a local hides a private of the same name only after LOCAL runs,
* FOR loops on locals and privates, array elements with the short path and
* without it, and member paths rooted at locals and THIS.
PRIVATE x
x = "private"
? "before local:", shadow()
? "after call:", x
LOCAL i, s, n, t
s = 0
FOR i = 1 TO 10
    s = s + i
ENDFOR
? "for local:", s, i
PRIVATE k
t = 0
FOR k = 10 TO 1 STEP -3
    t = t + k
ENDFOR
? "for private, step -3:", t, k
n = 9223372036854775806
n = n + 1
? "integer edge:", n
n = n + 1
? "past the edge:", TYPE("n")
LOCAL a[4], b
FOR i = 1 TO 4
    a[i] = i * i
ENDFOR
? "elements:", a[1], a[2], a[3], a[4]
b = a
b[2] = "two"
? "copy on write:", a[2], b[2]
a[1.0] = a[4] + a[3]
? "numeric subscript:", a[1]
fill(@a)
? "by reference:", a[1], a[4]
TRY
    ? a[5]
CATCH TO e
    ? "outside:", e.errorno
ENDTRY
TRY
    a[0] = 1
CATCH TO e
    ? "row 0:", e.errorno
ENDTRY
LOCAL o
o = CREATEOBJECT("tally")
FOR i = 1 TO 5
    o.add(i)
ENDFOR
? "method and property:", o.total, o.calls
? "fib(15):", fib(15)
? "parameters hidden and back:", outer(5)

FUNCTION shadow
    LOCAL before
    before = x
    LOCAL x
    x = "local"
    RETURN before + "/" + x
ENDFUNC

PROCEDURE fill(r)
    LOCAL i
    FOR i = 1 TO ALEN(r)
        r[i] = -i
    ENDFOR
ENDPROC

FUNCTION fib(n)
    IF n < 2
        RETURN n
    ENDIF
    RETURN fib(n - 1) + fib(n - 2)
ENDFUNC

FUNCTION outer(n)
    LOCAL r
    r = n + inner()
    RETURN r + n
ENDFUNC

FUNCTION inner
    PRIVATE n
    n = 100
    RETURN n
ENDFUNC

DEFINE CLASS tally AS Custom
    total = 0
    calls = 0
    PROCEDURE add(v)
        THIS.total = THIS.total + v
        THIS.calls = THIS.calls + 1
    ENDPROC
ENDDEFINE
