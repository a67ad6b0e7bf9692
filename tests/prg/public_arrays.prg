* PUBLIC with dimensions makes a public array, as LOCAL and DIMENSION make
* theirs: written name[n] or name(n, m), in the main program
* and in a procedure, whose array outlives it.
LOCAL l[2]
PUBLIC a[2], b(2, 3), s
PUBLIC c[4]
DIMENSION d[3]
? "local:", TYPE("l"), ALEN(l)
? "public:", TYPE("a"), ALEN(a), TYPE("a[1]")
? "two dimensions:", ALEN(b, 1), ALEN(b, 2)
? "plain public:", TYPE("s")
? "public array:", TYPE("c"), ALEN(c)
? "dimension:", TYPE("d"), ALEN(d)
MakeArrays()
? "from a procedure:", TYPE("p"), ALEN(p), p[2]
? "after array:", TYPE("q"), ALEN(q, 1), ALEN(q, 2)
ShowPublic()

PROCEDURE MakeArrays()
    PUBLIC p[3]
    PUBLIC q[2, 2]
    p[2] = "set inside"
ENDPROC

PROCEDURE ShowPublic()
    a[2] = "seen in a callee"
    ? "callee:", a[1], a[2]
ENDPROC
