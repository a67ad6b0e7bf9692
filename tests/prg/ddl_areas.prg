* The work areas CREATE and ALTER TABLE leave, seen through SELECT(),
* ALIAS(), RECNO(), EOF(), USED() and AFIELDS().
LOCAL n, i, laF[1]

CREATE CURSOR c CODEPAGE = 1252 (a C(10))
? "cursor:", SELECT(), ALIAS(), RECNO(), EOF()

* Only NULL makes a column nullable (column 5 of AFIELDS()).
CREATE TABLE t1 CODEPAGE = 1252 (plain C(3), yes N(5) NULL, no L NOT NULL)
? "table:", SELECT(), ALIAS(), RECNO()
n = AFIELDS(laF)
FOR i = 1 TO n
   ? "field:", laF[i, 1], laF[i, 2], laF[i, 3], laF[i, 5]
NEXT

TRY
   CREATE CURSOR d (a C(3), b C(4), A N(5))
CATCH
   ? "duplicate:", ERROR(), MESSAGE()
ENDTRY
? "after duplicate:", SELECT(), ALIAS(), USED("d")

* ALTER TABLE of an open alias: that cursor changes, the current area stays.
ALTER TABLE c ADD COLUMN z L
? "alter alias:", SELECT(), ALIAS(), AFIELDS(laF, "c"), laF[2, 1]

* ALTER TABLE of a file: it stays open in a new current area.
COPY TO t2
n = AFIELDS(laF)
ALTER TABLE t2 ADD COLUMN q I
? "alter file:", SELECT(), ALIAS(), USED("t2"), AFIELDS(laF) - n, laF[AFIELDS(laF), 1]
ALTER TABLE t2 DROP COLUMN plain
? "drop column:", SELECT(), AFIELDS(laF), laF[1, 1]

* From an empty area, ALTER TABLE of an alias leaves that area current.
SELECT 0
n = SELECT()
ALTER TABLE t1 ADD COLUMN d D
? "alter from an empty area:", SELECT() = n, USED(n), AFIELDS(laF, "t1")

* A table open exclusively cannot be dropped; once closed it can.
TRY
   DROP TABLE t2
CATCH
   ? "drop open table:", ERROR(), MESSAGE()
ENDTRY
USE IN t2
DROP TABLE t2
? "dropped:", FILE("t2.dbf"), USED("t2")
