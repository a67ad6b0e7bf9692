* ALLTRIM of 40 characters with ten blanks each side, 2 * 10^6 calls; prints
* the characters kept.
LOCAL s, i, t
s = SPACE(10) + "twenty characters ok" + SPACE(10)
t = 0
FOR i = 1 TO 2000000
    t = t + LEN(ALLTRIM(s))
ENDFOR
? t
