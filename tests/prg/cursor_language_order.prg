* Language collations on a cursor's text that windows-1252 holds: under
* LANG=C the cursor is windows-1252, under LANG=C.UTF-8 it is UTF-8, and
* either way the tags order and find the records alike.
LOCAL e
Latin(8)
Latin(120)

PROCEDURE Latin(width)
   LOCAL k, stem
   stem = LEFT(REPLICATE("Ärger Öl ", 14), width - 2)
   k = "CREATE CURSOR latin (id I, name C(" + LTRIM(STR(width)) + "))"
   &k
   Add(1, "Zoë")
   Add(2, "zoe")
   Add(3, "Öl")
   Add(4, "Ol")
   Add(5, "ol")
   Add(6, "Æble")
   Add(7, "Abc")
   Add(8, "Chile")
   Add(9, "cuna")
   Add(10, "llama")
   Add(11, "luz")
   Add(12, "Straße")
   Add(13, "Strasse")
   Add(14, "ñu")
   Add(15, "nu")
   Add(16, stem + "zb")
   Add(17, stem + "za")
   INDEX ON name TAG general COLLATE "GENERAL"
   INDEX ON name TAG spanish COLLATE "SPANISH"
   INDEX ON UPPER(name) TAG german COLLATE "GERMAN"
   ? "width", width, "cursor code page", CPDBF()
   Walk("general")
   Walk("spanish")
   Walk("german")
   SET ORDER TO general
   SEEK stem + "za"
   ? "seek whole", FOUND(), id
   SEEK "OL"
   ? "seek partial", FOUND(), id
   SEEK "Zoë"
   ? "seek accented", FOUND(), id
   SET ORDER TO spanish
   SEEK "ll"
   ? "seek ll", FOUND(), id
   SET EXACT ON
   SEEK "Ö"
   ? "exact partial", FOUND(), EOF()
   SET NEAR ON
   SEEK "Ñ"
   ? "near", FOUND(), id
   SET NEAR OFF
   SET EXACT OFF
   USE
ENDPROC

PROCEDURE Add(k, text)
   APPEND BLANK
   REPLACE id WITH k
   REPLACE name WITH text
ENDPROC

PROCEDURE Walk(tag)
   LOCAL up
   SET ORDER TO (tag)
   up = ""
   SCAN
      up = up + " " + LTRIM(STR(id))
   ENDSCAN
   ? tag + ":" + up
ENDPROC
