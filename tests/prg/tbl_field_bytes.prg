* The bytes of N and L fields. A logical false is stored as "F", also over
* a "T"; a record never written keeps its space. Bytes other programs
* leave read as values: an N field as atof reads its text ("1,200.00" is
* 1), an L field .F. for "F", a space or a zero byte and .T. for any other.
LOCAL s, head, width, i
CREATE TABLE flags (lent L, salario N(8,2))
APPEND BLANK
APPEND BLANK
REPLACE lent WITH .T.
REPLACE lent WITH .F.
APPEND BLANK
REPLACE lent WITH .F.
REPLACE salario WITH 3.5
APPEND BLANK
REPLACE lent WITH .T.
USE
s = FILETOSTR("flags.dbf")
head = ASC(SUBSTR(s, 9, 1)) + 256 * ASC(SUBSTR(s, 10, 1))
width = ASC(SUBSTR(s, 11, 1)) + 256 * ASC(SUBSTR(s, 12, 1))
?? "stored:"
FOR i = 0 TO 3
    ?? " [" + SUBSTR(s, head + i * width + 2, 1) + "]"
ENDFOR
?
* Other programs' bytes, record by record: SALARIO's text and LENT's byte.
s = Patch(s, head + 2, "?1,200.00")
s = Patch(s, head + width + 2, "n12a4.50 ")
s = Patch(s, head + 2 * width + 2, CHR(0) + "********")
s = Patch(s, head + 3 * width + 2, "F  -1e2  ")
STRTOFILE(s, "flags.dbf")
USE flags
SCAN
    ? RECNO(), salario, lent, EMPTY(salario)
ENDSCAN
USE

FUNCTION Patch(text, at, bytes)
    RETURN LEFT(text, at - 1) + bytes + SUBSTR(text, at + LEN(bytes))
ENDFUNC
