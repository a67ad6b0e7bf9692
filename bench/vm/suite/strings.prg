* 10^6 appends of one character; prints the length.
LOCAL s, i
s = ""
FOR i = 1 TO 1000000
    s = s + "x"
ENDFOR
? LEN(s)
