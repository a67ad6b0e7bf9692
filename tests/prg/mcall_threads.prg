* Two threads run the same code: one method call site and one property
* write site reached at once from both, by objects of two classes.
LOCAL t1, t2
t1 = CREATEOBJECT("worker_a")
t2 = CREATEOBJECT("worker_b")
t1.Start()
t2.Start()
t1.Join()
t2.Join()
? "a:", t1.n, t1.calls
? "b:", t2.n, t2.calls

DEFINE CLASS worker_a AS Thread
    n = 0
    calls = 0
    PROCEDURE Run
        LOCAL i
        FOR i = 1 TO 20000
            THIS.step()
            THIS.calls = THIS.calls + 1
        ENDFOR
    ENDPROC
    PROCEDURE step
        THIS.n = THIS.n + 1
    ENDPROC
ENDDEFINE

DEFINE CLASS worker_b AS worker_a
    PROCEDURE step
        THIS.n = THIS.n + 2
    ENDPROC
ENDDEFINE
