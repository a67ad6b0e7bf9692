* A language collation weighs some characters as two letters (Æ as A and
* E, ß as s and s): a cursor's keys hold every character's weights, so a
* windows-1252 cursor orders and finds its texts as a UTF-8 cursor does,
* at every width, up to C(240). Run under LANG=C and again
* under LANG=C.UTF-8 (utf8_locale/): the cursors' code pages are named.
LOCAL e, page
FOR EACH page IN ARRAY(1252, 65001)
   Narrow(page, 2)
   Narrow(page, 3)
   Wide(page, 121)
   Wide(page, 240)
   Wide(page, 241)
ENDFOR

PROCEDURE Narrow(page, width)
   LOCAL k
   k = "CREATE CURSOR narrow CODEPAGE=" + LTRIM(STR(page)) + " (name C(" + LTRIM(STR(width)) + "))"
   &k
   Add("aè")
   Add("ÆÉ")
   Add("æè")
   Add("ÆE")
   Add("ßa")
   Add("ssb")
   Add("Ææ")
   Add("AEa")
   INDEX ON name TAG general COLLATE "GENERAL"
   INDEX ON UPPER(name) TAG german COLLATE "GERMAN"
   ? CPDBF(), width, "general:" + Walk("general"), "german:" + Walk("german")
   SET ORDER TO general
   SEEK "ÆÉ"
   ? " seek whole", FOUND(), RTRIM(name)
   SEEK "ÆE"
   ? " seek ÆE", FOUND(), RTRIM(name)
   SET ORDER TO german
   SEEK "SSA"
   ? " seek SSA", FOUND(), RTRIM(name)
   USE
ENDPROC

PROCEDURE Wide(page, width)
   LOCAL k, stem
   k = "CREATE CURSOR wide CODEPAGE=" + LTRIM(STR(page)) + " (name C(" + LTRIM(STR(width)) + "))"
   &k
   stem = REPLICATE("Æ", width - 2)
   Add(stem + "ÆÉ")
   Add(stem + "æè")
   Add(stem + "ÆE")
   TRY
      INDEX ON name TAG general COLLATE "GENERAL"
      ? CPDBF(), width, "general:" + STRTRAN(Walk("general"), stem)
      SEEK stem + "ÆÉ"
      ? " seek whole", FOUND(), RECNO()
   CATCH TO e
      ? CPDBF(), width, e.ErrorNo, e.Message
   ENDTRY
   USE
ENDPROC

PROCEDURE Add(text)
   APPEND BLANK
   REPLACE name WITH text
ENDPROC

FUNCTION Walk(tag)
   LOCAL walk
   SET ORDER TO (tag)
   walk = ""
   SCAN
      walk = walk + " " + RTRIM(name)
   ENDSCAN
   RETURN walk
ENDFUNC
