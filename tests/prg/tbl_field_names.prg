* A plain name read by the same operation again and again while the tables
* around it change: the field of the current table when it has one of that
* name, the variable otherwise. USE of another table in the same area,
* SELECT of another area, ALTER TABLE, USE with nothing and USE IN
* change the answer each time.
LOCAL i, k
CREATE TABLE withval (val C(6), n I, k I)
APPEND BLANK
REPLACE val WITH "field"
REPLACE n WITH 100
REPLACE k WITH 20
CREATE TABLE noval (other C(6))
APPEND BLANK
USE IN withval
USE IN noval
? "no table:", ReadAll()
USE withval
? "withval:", ReadAll()
USE noval
? "noval in the same area:", ReadAll()
USE withval
? "withval again:", ReadAll()
SELECT 0
? "an empty area:", ReadAll()
USE noval
? "noval in another area:", ReadAll()
SELECT withval
? "withval selected:", ReadAll()
ALTER TABLE withval DROP COLUMN val
? "val dropped:", ReadAll()
ALTER TABLE withval ADD COLUMN val C(6)
? "val added blank:", ReadAll()
ALTER TABLE withval DROP COLUMN n
? "n dropped:", ReadAll()
USE IN withval
USE IN noval
? "both closed:", ReadAll()
USE withval
* The FOR counter K: the loop counts the variable K, while a plain K in its
* body reads the field K (20) of the current table.
FOR k = 1 TO 10
  ?? k
ENDFOR
?
USE noval
FOR k = 1 TO 3
  ?? k
ENDFOR
?
* One operation in a loop over two areas taking turns.
USE withval IN 0
FOR i = 1 TO 4
  SELECT IIF(i % 2 = 0, "withval", "noval")
  ?? ALIAS(), TRIM(ReadVal())
ENDFOR
?

FUNCTION ReadAll()
   RETURN TRIM(ReadVal()) + " " + LTRIM(STR(AddOne()))

FUNCTION ReadVal()
   LOCAL val
   val = "local"
   RETURN val

FUNCTION AddOne()
   LOCAL n
   n = 10
   n = n + 1
   RETURN n
