* USE and its clauses: the alias from the file's stem, USE IN, closing,
* refused clause combinations and a failed open.
CREATE TABLE orders (id I)
APPEND BLANK
REPLACE id WITH 7
USE
? USED("orders"), ALIAS()
MKDIR sub
CREATE TABLE ("sub/items") (code C(4))
USE
USE ("sub/items")
? ALIAS(), USED("items")
USE orders IN 0 SHARED
? ALIAS(), SELECT("orders"), USED("orders")
USE orders ALIAS again AGAIN IN 0 SHARED
? SELECT("again")
SELECT again
? ALIAS(), id
SELECT items
TRY
  USE orders ALIAS other IN 0 SHARED
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
TRY
  USE orders ALIAS items AGAIN SHARED IN 0
CATCH
  ? ERROR(), MESSAGE()
ENDTRY

? "-- USE IN closes that area only"
USE IN again
? USED("again"), USED("orders"), ALIAS()

? "-- refused clauses leave the area open"
TRY
  USE orders SHARED EXCLUSIVE
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
? ALIAS()

? "-- a failed open leaves the area empty"
TRY
  USE missing
CATCH
  ? ERROR()
ENDTRY
? ALIAS(), USED("items")

? "-- NOUPDATE"
SELECT orders
USE orders NOUPDATE
? ALIAS(), id
TRY
  REPLACE id WITH 8
CATCH
  ? ERROR()
ENDTRY
USE
? ALIAS()
