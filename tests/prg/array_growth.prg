* Arrays grown and shrunk by DIMENSION one step at a time keep their
* elements in place, leave a copy taken earlier alone, and release what
* they drop (DESTROY runs, seeing the array at its new size).
LOCAL i, ok, b
DIMENSION a[1]
FOR i = 1 TO 3000
    DIMENSION a[i]
    a[i] = i * 2
ENDFOR
ok = .T.
FOR i = 1 TO 3000
    ok = ok AND a[i] = i * 2
ENDFOR
? "grown one by one:", ALEN(a), ok

b = a
DIMENSION a[3001]
a[1] = "changed"
? "copy kept:", ALEN(b), b[1], ALEN(a), a[1], a[3001]

* Rows of three columns added one at a time stay in row order.
DIMENSION m[1, 3]
FOR i = 1 TO 500
    DIMENSION m[i, 3]
    m[i, 1] = i
    m[i, 3] = -i
ENDFOR
ok = .T.
FOR i = 1 TO 500
    ok = ok AND m[i, 1] = i AND m[i, 2] = .F. AND m[i, 3] = -i
ENDFOR
? "rows one by one:", ALEN(m, 1), ALEN(m, 2), ok
DIMENSION m[2, 2]
? "new width:", ALEN(m), m[1, 1], m[1, 2], m[2, 1], m[2, 2]

* Shrinking releases the dropped objects; growing back gives .F. there.
PUBLIC keep, watching
watching = .T.
DIMENSION keep[4]
FOR i = 1 TO 4
    keep[i] = CREATEOBJECT("noisy", i)
ENDFOR
DIMENSION keep[2]
? "shrunk:", ALEN(keep), keep[2].n
DIMENSION keep[4]
? "grown back:", keep[3], keep[4]
watching = .F.
keep = .F.

DEFINE CLASS noisy AS Custom
    n = 0
    PROCEDURE Init(k)
        This.n = k
    ENDPROC
    PROCEDURE Destroy
        IF watching
            ? "destroy", This.n, "with", ALEN(keep), "elements left"
        ENDIF
    ENDPROC
ENDDEFINE
