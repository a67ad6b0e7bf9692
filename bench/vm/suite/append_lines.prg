* 20,000 appends of a 100-character text and a line end onto one text,
* written as reports write their lines: s = s + x + CHR(13) + CHR(10).
* Prints the length.
LOCAL s, x, i
x = REPLICATE("0123456789", 10)
s = ""
FOR i = 1 TO 20000
    s = s + x + CHR(13) + CHR(10)
ENDFOR
? LEN(s)
