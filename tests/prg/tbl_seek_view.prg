* SEEK lands on the first record of the key that is inside the view: a
* deleted record under SET DELETED ON, or one the filter leaves out, moves
* the search on to the next record of the same key, and a key with no
* record left in view is not found (EOF, or the next key with NEAR).
LOCAL i
CREATE TABLE keyed (k C(4), n I)
FOR i = 1 TO 8
  APPEND BLANK
  REPLACE k WITH SUBSTR("AAABBCCD", i, 1) + "x"
  REPLACE n WITH i
ENDFOR
INDEX ON k TAG k
GO 1
DELETE
GO 4
DELETE
GO 5
DELETE
SET DELETED ON
SEEK "Ax"
? "A:", FOUND(), RECNO(), n, EOF()
SEEK "Bx"
? "B:", FOUND(), RECNO(), EOF()
SET NEAR ON
SEEK "Bx"
? "B near:", FOUND(), RECNO(), k
SET NEAR OFF
SEEK "C"
? "C prefix:", FOUND(), RECNO(), k
SET FILTER TO n > 6
SEEK "Cx"
? "C filtered:", FOUND(), RECNO(), k, n
SEEK "Ax"
? "A filtered:", FOUND(), EOF()
SET FILTER TO
SET DELETED OFF
SEEK "Bx"
? "B deleted off:", FOUND(), RECNO(), DELETED()
SEEK "Ax" DESCENDING
? "A descending:", FOUND(), RECNO()
GO 3
DELETE
SET DELETED ON
SEEK "Ax" DESCENDING
? "A descending, deleted on:", FOUND(), RECNO()
