* STRTRAN of 10,000 characters with 500 matches, 2 * 10^4 calls; prints the
* characters of the results.
LOCAL s, i, t
s = REPLICATE("ab" + REPLICATE("c", 18), 500)
t = 0
FOR i = 1 TO 20000
    t = t + LEN(STRTRAN(s, "ab", "xyz"))
ENDFOR
? t
