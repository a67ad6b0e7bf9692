* UPPER of 1,000 mixed characters, 10^5 calls; prints the characters of the
* results.
LOCAL s, i, t
s = LEFT(REPLICATE("Hello, Wörld! ABC def ", 46), 1000)
t = 0
FOR i = 1 TO 100000
    t = t + LEN(UPPER(s))
ENDFOR
? t
