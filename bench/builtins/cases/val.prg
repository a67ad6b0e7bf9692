* VAL("  12345.678"), 10^6 calls; prints the sum of the whole parts.
LOCAL s, i, t
s = "  12345.678"
t = 0
FOR i = 1 TO 1000000
    t = t + INT(VAL(s))
ENDFOR
? t
