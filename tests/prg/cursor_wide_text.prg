* Under a UTF-8 locale a cursor's C and V fields of 1 to 254 characters
* hold text of any script: mixed-script text in and out unchanged, the
* character past the width cut, tags and seeks on the text, and copies to
* tables on disk, which keep a table's byte widths.
LOCAL unit, mixed, big, latin, n, i, e
unit = "Zoë Жук 漢😀"
mixed = REPLICATE(unit, 10)
big = REPLICATE(mixed, 3)
latin = REPLICATE("Zoë Öztürk", 30)
? "default set", CPCURRENT(), LEN(unit), LEN(mixed), LEN(latin)
CREATE CURSOR t (id I, c1 C(1), c63 C(63), c64 C(64), c100 C(100), c254 C(254), v200 V(200))
n = AFIELDS(af)
FOR i = 1 TO n
   ?? af[i, 1], af[i, 2], af[i, 3], ""
ENDFOR
?
? "cursor code page", CPDBF()

* Text of the cursor's set fills every width; the next character is cut.
Fill(1, latin)
? c1 == "Z", c63 == LEFT(latin, 63), c64 == LEFT(latin, 64), c100 == LEFT(latin, 100)
? LEN(c254), c254 == LEFT(latin, 254), LEN(v200), v200 == LEFT(latin, 200)
* Latin, Cyrillic, CJK and four-byte characters in one text.
Fill(2, mixed)
? c1 == "Z", c63 == LEFT(mixed, 63), c64 == LEFT(mixed, 64), c100 == mixed
? LEN(c254), RTRIM(c254) == mixed, LEN(v200), v200 == mixed
Fill(3, "Жук")
Fill(4, "漢😀")
APPEND BLANK
REPLACE id WITH 5
REPLACE v200 WITH ""
? LEN(v200), v200 == "", EMPTY(c100)

* Tags on the text: SEEK, SET ORDER and SCAN in the tag's order.
INDEX ON c1 TAG c1
INDEX ON LEFT(c100, 60) TAG c100
SET ORDER TO c100
SCAN
   ?? id
ENDSCAN
?
SEEK LEFT(mixed, 7)
? FOUND(), id
SEEK "漢"
? FOUND(), id
SET ORDER TO c1
SEEK "Ж"
? FOUND(), id
SEEK "Z"
? FOUND(), id

* Tags on a whole field of every width hold its whole text, up to 240
* characters as a windows-1252 cursor's tags do: keys that differ only in
* their last character, in any script, are told apart; C(254) is refused.
Keys(61, big)
Keys(63, big)
Keys(64, big)
Keys(100, big)
Keys(240, big)
Keys(254, big)
SELECT t

* A record holds at most 65535 bytes: 64 fields of 254 characters (1016
* bytes each) fit, 65 do not.
Wide(64)
Wide(65)
SELECT t

* COPY TO makes a table of the cursor's code page, with a table's widths.
TRY
   COPY TO copied
   USE copied
   ? "copied", CPDBF(), RECCOUNT(), c100 == LEFT(latin, 100)
   USE
CATCH TO e
   ? "copy", e.ErrorNo
ENDTRY
SELECT 0
CREATE CURSOR narrow (id I, c63 C(63), v50 V(50))
APPEND BLANK
REPLACE id WITH 1
Put("c63", LEFT(mixed, 63))
Put("v50", LEFT(mixed, 50))
COPY TO narrow
USE narrow
n = AFIELDS(af)
? "narrow", CPDBF(), af[2, 3], af[3, 3], c63 == LEFT(mixed, 63), v50 == LEFT(mixed, 50)
USE
* A windows-1252 cursor copies to a windows-1252 table; it refuses Cyrillic.
CREATE CURSOR w CODEPAGE = 1252 (c100 C(100))
APPEND BLANK
REPLACE c100 WITH latin
Put("c100", "abcЖ")
COPY TO w1252
USE w1252
? "w1252", CPDBF(), c100 == LEFT(latin, 100)
USE

PROCEDURE Wide(count)
   LOCAL list, k
   list = "f1 C(254)"
   FOR k = 2 TO count
      list = list + ", f" + LTRIM(STR(k)) + " C(254)"
   ENDFOR
   TRY
      SELECT 0
      CREATE CURSOR wide (&list)
      ? "wide", count, AFIELDS(af), af[count, 3]
      USE
   CATCH TO e
      ? "wide", count, e.ErrorNo
   ENDTRY
ENDPROC

* Keys of mixed-script text in a C(width): three that share all but their
* last character, then Latin, Cyrillic, CJK and four-byte first letters.
* SCAN runs in the tag's order (UTF-8 bytes: code points); SEEK finds whole
* and partial keys (SET EXACT OFF), SET NEAR the next one.
PROCEDURE Keys(width, text)
   LOCAL k, e, stem, order
   stem = LEFT(text, width - 1)
   k = "CREATE CURSOR keys (id I, n C(" + LTRIM(STR(width)) + "))"
   SELECT 0
   &k
   Key(1, stem + "b")
   Key(2, stem + "a")
   Key(3, "Жук")
   Key(4, "漢😀")
   Key(5, "Zoë")
   Key(6, "😀 last")
   Key(7, stem + "😀")
   TRY
      INDEX ON n TAG n
   CATCH TO e
      * The key of a wider field keeps fewer characters.
      ? "keys", width, e.ErrorNo, e.Message
      INDEX ON LEFT(n, 240) TAG n
   ENDTRY
   order = ""
   SCAN
      order = order + LTRIM(STR(id))
   ENDSCAN
   IF width > 240
      ? "keys", width, "LEFT(n, 240)", order
      USE
      RETURN
   ENDIF
   INDEX ON UPPER(n) TAG u
   SET ORDER TO n
   ?? "keys", width, order, ""
   SEEK stem + "b"
   ?? FOUND(), id, ""
   SEEK stem
   ?? FOUND(), id, ""
   SEEK "Жу"
   ?? FOUND(), id, ""
   SEEK "漢😀"
   ?? FOUND(), id, ""
   SEEK "😀"
   ?? FOUND(), id, ""
   SEEK stem + "c"
   ?? FOUND(), EOF(), ""
   SET NEAR ON
   SEEK stem + "c"
   ?? FOUND(), id, ""
   SET NEAR OFF
   SET ORDER TO u
   SEEK UPPER(stem + "a")
   ? FOUND(), id
   USE
ENDPROC

PROCEDURE Key(k, text)
   APPEND BLANK
   REPLACE id WITH k
   REPLACE n WITH text
ENDPROC

PROCEDURE Fill(k, text)
   APPEND BLANK
   REPLACE id WITH k
   Put("c1", text)
   Put("c63", text)
   Put("c64", text)
   Put("c100", text + "!")
   Put("c254", text)
   Put("v200", text)
ENDPROC

* A text the field's set cannot hold is refused, never cut or replaced.
PROCEDURE Put(name, text)
   TRY
      REPLACE (name) WITH text
   CATCH TO e
      ? name, e.ErrorNo, e.Message
   ENDTRY
ENDPROC
