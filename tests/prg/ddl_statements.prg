* CREATE TABLE and CURSOR, ALTER TABLE, COPY TO, DROP and RENAME TABLE, and
* DISPLAY STRUCTURE, whose date of last update is shown as <today>. Errors
* print ERROR() and MESSAGE().
LOCAL s

* Nothing open yet.
TRY
   DISPLAY STRUCTURE
CATCH
   ? "display:", ERROR(), MESSAGE()
ENDTRY
TRY
   COPY TO nothing
CATCH
   ? "copy:", ERROR(), MESSAGE()
ENDTRY

CREATE CURSOR c CODEPAGE = 1252 (a C(10))
DO show

CREATE TABLE t1 CODEPAGE = 1252 (plain C(3), yes C(3) NULL, no C(3) NOT NULL, ;
   v V(20) NOCPTRANS, id I AUTOINC NEXTVALUE 5 STEP 2, price N(8, 2), notes M)
DO show

TRY
   CREATE TABLE dup (a C(3), A N(5))
CATCH
   ? "duplicate:", ERROR(), MESSAGE()
ENDTRY
? "dup.dbf left:", FILE("dup.dbf")

* ALTER TABLE of an open alias works on that cursor and keeps the current
* area: the structure shown is still t1's.
ALTER TABLE c ADD COLUMN z L
ALTER TABLE t1 ADD COLUMN added N(6, 2)
DO show

* ALTER TABLE of a file opens it in a new current area.
COPY TO t2
ALTER TABLE t2 ADD COLUMN q I
DO show
ALTER TABLE t2 DROP COLUMN plain
DO show
* Never onto the file of an open table, however it is spelled.
TRY
   COPY TO ("./t1.dbf")
CATCH
   ? "copy onto an open table:", ERROR(), MESSAGE()
ENDTRY
TRY
   COPY TO t2
CATCH
   ? "copy onto itself:", ERROR(), MESSAGE()
ENDTRY
TRY
   ALTER TABLE t2 DROP COLUMN nope
CATCH
   ? "drop column:", ERROR(), MESSAGE()
ENDTRY

* Files only: rename and drop with the memo file.
COPY TO t3
RENAME TABLE t3 TO t4
? "renamed:", FILE("t3.dbf"), FILE("t4.dbf"), FILE("t4.fpt")
DROP TABLE t4
? "dropped:", FILE("t4.dbf"), FILE("t4.fpt")
TRY
   DROP TABLE t4
CATCH
   ? "drop missing:", ERROR(), MESSAGE()
ENDTRY
= STRTOFILE("text", "notes.txt")
TRY
   DROP TABLE notes.txt
CATCH
   ? "drop notes.txt:", ERROR(), MESSAGE()
ENDTRY
? "notes.txt kept:", FILE("notes.txt")
TRY
   RENAME TABLE nope TO other
CATCH
   ? "rename missing:", ERROR(), MESSAGE()
ENDTRY
COPY TO t5
TRY
   RENAME TABLE t5 TO "no_such_dir/t6"
CATCH
   ? "rename into nowhere:", ERROR(), MESSAGE()
ENDTRY
? "t5 kept:", FILE("t5.dbf")

* A name that is neither an open alias nor a table: the lowest free area
* has become the current one before the open failed.
TRY
   ALTER TABLE missing ADD COLUMN b C(1)
CATCH
   ? "alter missing:", ERROR(), MESSAGE()
ENDTRY
TRY
   DISPLAY STRUCTURE
CATCH
   ? "after the failed open:", ERROR()
ENDTRY

PROCEDURE show
   LOCAL s, d
   d = DTOS(DATE())
   ob_start()
   DISPLAY STRUCTURE
   s = ob_get_content()
   ob_end_clean()
   s = STRTRAN(s, LEFT(d, 4) + "-" + SUBSTR(d, 5, 2) + "-" + RIGHT(d, 2), "<today>")
   * A cursor's file has a made-up name of its own.
   IF LEFT(s, 35) == "Structure for table:     memory:///"
      s = LEFT(s, 35) + "<cursor>" + SUBSTR(s, AT(CHR(10), s))
   ENDIF
   ?? s
ENDPROC
