* Language collations on a UTF-8 cursor, whose text may be in any script:
* characters windows-1252 holds sort as in a windows-1252 cursor (case
* and accents after the letters, Spanish ch and ll as letters of their
* own), every other character after the letters by its code point.
LOCAL e

* Mixed-script names, in a narrow field and in the widest that takes a
* GENERAL tag (240 characters), there behind 200 characters that take
* the most key bytes (four each).
Names(12, "")
Names(240, REPLICATE("Æ😀", 100))

* SPANISH: ch after c, ll after l, ñ after n; the same key expression on
* UPPER() for SET ORDER to switch to.
CREATE CURSOR es (id I, name C(20))
Add(1, "llama")
Add(2, "luz")
Add(3, "Chile")
Add(4, "cuna")
Add(5, "ñandú")
Add(6, "nube")
Add(7, "Жук")
Add(8, "chorizo")
INDEX ON name TAG es COLLATE "SPANISH"
INDEX ON UPPER(name) TAG up COLLATE "SPANISH"
INDEX ON name TAG bytes
Walk("es")
Walk("up")
Walk("bytes")
SET ORDER TO es
SEEK "ch"
? "seek ch", FOUND(), id
SEEK "c"
? "seek c", FOUND(), id

* RUSSIAN weighs Cyrillic as windows-1251 does: case does not count.
CREATE CURSOR ru (id I, name C(10))
Add(1, "жук")
Add(2, "Абрикос")
Add(3, "ЁЛКА")
Add(4, "zebra")
Add(5, "яма")
INDEX ON name TAG ru COLLATE "RUSSIAN"
Walk("ru")
SEEK "ЖУК"
? "seek ЖУК", FOUND(), id

* Past 240 characters the keys do not fit (112); no Windows code page has
* DUTCH (9902), and a table on disk in UTF-8 keeps only MACHINE (9902).
CREATE CURSOR wide (name C(241))
TryTag("C(241)")
CREATE CURSOR nl (name C(10))
TryTag("DUTCH")
CREATE TABLE disk CODEPAGE=65001 (name C(10))
TryTag("disk")
USE
* So a copy with the tag is refused whole; without it, it is made.
CREATE CURSOR named (id I, name C(10))
Add(1, "Жук")
INDEX ON name TAG name COLLATE "GENERAL"
TRY
   COPY TO copied WITH CDX
CATCH TO e
   ? "copy with cdx", e.ErrorNo, FILE("copied.dbf"), FILE("copied.cdx")
ENDTRY
COPY TO copied
? "copy", FILE("copied.dbf"), FILE("copied.cdx")

PROCEDURE Names(width, filler)
   LOCAL k
   k = "CREATE CURSOR names (id I, name C(" + LTRIM(STR(width)) + "))"
   &k
   Add(1, filler + "Zoë")
   Add(2, filler + "zoe")
   Add(3, filler + "Öztürk")
   Add(4, filler + "Жук")
   Add(5, filler + "漢字")
   Add(6, filler + "😀")
   Add(7, filler + "Zoë Жук 漢😀b")
   Add(8, filler + "Zoë Жук 漢😀a")
   Add(9, filler + "ZOE")
   Add(10, filler + "жук")
   INDEX ON name TAG general COLLATE "GENERAL"
   ? "width", width, CPDBF()
   Walk("general")
   SEEK filler + "Zoë Жук 漢😀b"
   ? "seek whole", FOUND(), id
   SEEK filler + "Zoë Ж"
   ? "seek partial", FOUND(), id
   SEEK filler + "ZOË"
   ? "seek in capitals", FOUND(), id
   SET EXACT ON
   SEEK filler + "Zoë Ж"
   ? "exact partial", FOUND(), EOF()
   SET NEAR ON
   SEEK filler + "Zoë Жуl"
   ? "near", FOUND(), id
   SET NEAR OFF
   SET EXACT OFF
   * The tag follows a changed key and a new record.
   GO 6
   REPLACE name WITH filler + "A😀"
   Add(11, filler + "zoé")
   Walk("general")
   REINDEX
   Walk("general")
   USE
ENDPROC

PROCEDURE Add(k, text)
   APPEND BLANK
   REPLACE id WITH k
   REPLACE name WITH text
ENDPROC

* The records in the tag's order, by id, then the same walked backwards.
PROCEDURE Walk(tag)
   LOCAL up, down
   SET ORDER TO (tag)
   up = ""
   SCAN
      up = up + " " + LTRIM(STR(id))
   ENDSCAN
   down = ""
   GO BOTTOM
   DO WHILE NOT BOF()
      down = " " + LTRIM(STR(id)) + down
      SKIP -1
   ENDDO
   ? tag + ":" + up + IIF(up == down, "", ", backwards" + down)
ENDPROC

PROCEDURE TryTag(what)
   LOCAL e
   TRY
      INDEX ON name TAG t COLLATE IIF(what == "DUTCH", "DUTCH", "GENERAL")
      ? what, "tag made"
   CATCH TO e
      ? what, e.ErrorNo, e.Message
   ENDTRY
ENDPROC
