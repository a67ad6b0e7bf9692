* A UTF-8 table on disk (CODEPAGE=65001) keeps a key expression's whole
* text: its key counts four bytes for each character of the value, as the
* field holds them, so texts that differ only in their last character are
* told apart and ordered, in a table made by CREATE TABLE as in one made
* by COPY TO ... WITH CDX from a UTF-8 cursor. A key past the 240 bytes
* other programs read is refused (112) when the tag is made.
* Run under LANG=C and again under LANG=C.UTF-8 (utf8_locale/): a
* table's code page, not the locale, decides.
LOCAL e
CREATE TABLE u CODEPAGE=65001 (name C(20))
Fill()
INDEX ON UPPER(name) TAG uname
Check()
INDEX ON name + "|" TAG bar
SEEK "Жанна Иванова 1"
? "bar", FOUND(), RECNO()
USE
USE u
SET ORDER TO uname
Check()
USE

CREATE CURSOR c CODEPAGE=65001 (name C(20))
Fill()
INDEX ON UPPER(name) TAG uname
COPY TO copied WITH CDX
USE copied
SET ORDER TO uname
Check()
USE

* 60 characters make keys of 240 bytes; 61 do not fit.
CREATE TABLE w CODEPAGE=65001 (name C(61))
APPEND BLANK
REPLACE name WITH REPLICATE("Ж", 59) + "b"
APPEND BLANK
REPLACE name WITH REPLICATE("Ж", 59) + "a"
INDEX ON UPPER(LEFT(name, 60)) TAG upper60
GO TOP
? "60 chars", RECNO(), RIGHT(RTRIM(name), 2)
TRY
   INDEX ON UPPER(name) TAG upper61
   ? "61 chars indexed"
CATCH TO e
   ? "61 chars", e.ErrorNo, e.Message
ENDTRY
USE

PROCEDURE Fill()
   APPEND BLANK
   REPLACE name WITH "Anna"
   APPEND BLANK
   REPLACE name WITH "Жанна Иванова 2"
   APPEND BLANK
   REPLACE name WITH "Жанна Иванова 1"
ENDPROC

PROCEDURE Check()
   LOCAL walk
   walk = ""
   SCAN
      walk = walk + " " + LTRIM(STR(RECNO()))
   ENDSCAN
   SET EXACT ON
   SEEK "ЖАННА ИВАНОВА 1"
   ? ALIAS(), "order" + walk, "seek", FOUND(), RECNO()
   SEEK "ЖАННА ИВАНОВА"
   ? ALIAS(), "exact prefix", FOUND()
   SET EXACT OFF
   SEEK "ЖАННА ИВАНОВА 2"
   ? ALIAS(), "seek", FOUND(), RECNO()
ENDPROC
