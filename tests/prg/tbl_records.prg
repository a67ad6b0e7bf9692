* DELETE, RECALL, PACK, ZAP, UNLOCK, the refused transactions, and SCATTER
* and GATHER in their three forms.
CREATE TABLE items (code C(4), qty I, notes M)
LOCAL i
FOR i = 1 TO 4
  APPEND BLANK
  REPLACE code WITH "c" + STR(i, 1)
  REPLACE qty WITH i
  REPLACE notes WITH "note " + STR(i, 1)
ENDFOR

? "-- DELETE, RECALL, PACK and ZAP"
GO 2
DELETE
? DELETED(), RECNO()
RECALL
? DELETED()
GO 3
DELETE
PACK
? RECCOUNT()
SCAN
  ? code, qty
ENDSCAN

USE items SHARED
TRY
  PACK
CATCH
  ? ERROR(), MESSAGE()
ENDTRY

? "-- UNLOCK"
TRY
  UNLOCK ALL
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
TRY
  UNLOCK RECORD 3
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
GO 1
? LOCK(), ISRLOCKED()
UNLOCK
? ISRLOCKED()
SELECT 0
UNLOCK
? SELECT()
SELECT items

? "-- transactions"
TRY
  BEGIN TRANSACTION
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
TRY
  END TRANSACTION
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
TRY
  ROLLBACK
CATCH
  ? ERROR(), MESSAGE()
ENDTRY

? "-- SCATTER TO and GATHER FROM"
GO 2
SCATTER TO a
? ALEN(a), a[1], a[2]
SCATTER TO a MEMO
? ALEN(a), a[3]
SCATTER TO b BLANK
? ALEN(b), "[" + b[1] + "]", b[2]
a[1] = "x2"
a[2] = 20
GATHER FROM a
? code, qty, notes
DIMENSION short[1]
short[1] = "y2"
TRY
  GATHER FROM short
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
? code, qty
USE items AGAIN SHARED ALIAS peek IN 0
SELECT peek
GO 2
? code
SELECT items
* No variable of a field's name exists yet: the record is committed as it is.
GATHER MEMVAR
USE items AGAIN SHARED ALIAS peek2 IN 0
SELECT peek2
GO 2
? code
SELECT items

? "-- SCATTER MEMVAR and GATHER MEMVAR"
GO 3
SCATTER MEMVAR
? m.code, m.qty, TYPE("m.notes")
m.qty = 33
GATHER MEMVAR
? code, qty

? "-- SCATTER NAME and GATHER NAME"
GO 1
SCATTER NAME o MEMO
? o.code, o.qty, o.notes
o.qty = 11
o.code = "z1"
GATHER NAME o
? code, qty
SCATTER NAME o BLANK
? "[" + o.code + "]", o.qty
o = CREATEOBJECT("empty")
ADDPROPERTY(o, "qty", 7)
SCATTER NAME o ADDITIVE
? o.qty, o.code
p = CREATEOBJECT("empty")
ADDPROPERTY(p, "qty", 99)
GATHER NAME p
? code, qty

USE IN peek
USE IN peek2
USE items EXCLUSIVE
ZAP
? RECCOUNT(), EOF()
