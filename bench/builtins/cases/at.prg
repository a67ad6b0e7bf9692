* AT of a needle near the end of 10,000 characters, 10^5 calls; prints the
* sum of the positions.
LOCAL s, i, t
s = REPLICATE("x", 9990) + "needle" + "yyyy"
t = 0
FOR i = 1 TO 100000
    t = t + AT("needle", s)
ENDFOR
? t
