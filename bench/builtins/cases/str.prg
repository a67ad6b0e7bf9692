* STR(x, 12, 2) of 10^6 numbers; prints the characters written.
LOCAL i, t
t = 0
FOR i = 0 TO 999999
    t = t + LEN(STR(i * 0.37, 12, 2))
ENDFOR
? t
