* Macro substitution and runtime-macro lines.
LOCAL name, c, r
name = "value"
value = 42
? "macro variable:", &name
c = "1 + 2"
? "macro expression:", &c
r = "? " + CHR(34) + "macro line" + CHR(34)
&r
? "macro in name:", &name. + 1
? "macro function:", runit()

FUNCTION runit
    LOCAL m
    m = "RETURN 5"
    &m
ENDFUNC
