* Recursive fib(30).
? fib(30)

FUNCTION fib(n)
    IF n < 2
        RETURN n
    ENDIF
    RETURN fib(n - 1) + fib(n - 2)
ENDFUNC
