* 40,000 appends of a field of a windows-1252 table (30 characters, one of
* them beyond ASCII) onto text that starts with a UTF-8 literal holding
* "é"; prints the length in characters.
LOCAL s, i
CREATE CURSOR people CODEPAGE = 1252 (name C(30))
APPEND BLANK
REPLACE name WITH "Zoë Martin"
s = "é"
FOR i = 1 TO 40000
    s = s + name
ENDFOR
? LEN(s)
