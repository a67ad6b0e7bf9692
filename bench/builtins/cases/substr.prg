* SUBSTR(s, k, 20) of 200 characters with accented letters, 10^6 calls;
* prints the characters taken.
LOCAL s, i, t
s = LEFT(REPLICATE("Grüße aus Köln, déjà vu à Paris. ", 7), 200)
t = 0
FOR i = 0 TO 999999
    t = t + LEN(SUBSTR(s, i % 180 + 1, 20))
ENDFOR
? t
