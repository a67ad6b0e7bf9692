* Under a UTF-8 locale a cursor's text is UTF-8: a C(n) and a V(n) field
* keep at most n characters, whatever their bytes.
CREATE CURSOR ft (cv V(10), cc C(5))
APPEND BLANK
REPLACE cv WITH "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijkl"
? LEN(cv), cv
REPLACE cv WITH REPLICATE("é", 16)
REPLACE cc WITH REPLICATE("é", 16)
? LEN(cv), cv, LEN(cc), cc
REPLACE cv WITH "ab€"
REPLACE cc WITH "ab€"
? LEN(cv), cv, LEN(cc), "[" + cc + "]"
