* A loop of 10^7 iterations summing i.
LOCAL s, i
s = 0
FOR i = 1 TO 10000000
    s = s + i
ENDFOR
? s
