* 80,000 appends of STR(i) (ASCII text) onto a literal (UTF-8); prints
* the length.
LOCAL s, i
s = ""
FOR i = 1 TO 80000
    s = s + STR(i)
ENDFOR
? LEN(s)
