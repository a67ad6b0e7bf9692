* Procedures that do_in_file.prg calls with DO ... IN.
PROCEDURE greet(who)
    ? "greet:", who
ENDPROC

PROCEDURE bump(n)
    n = n + 1
ENDPROC
