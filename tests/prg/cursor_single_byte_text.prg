* Under LANG=C a cursor's text is windows-1252: its C and V fields of 1 to
* 254 characters hold that code page's text, cut at the width; a character
* the code page lacks is refused (9011) and leaves the field as it was.
LOCAL latin, n, i, e
latin = REPLICATE("Zoë Öztürk", 30)
? "default set", CPCURRENT()
CREATE CURSOR t (id I, c1 C(1), c63 C(63), c64 C(64), c100 C(100), c254 C(254), v200 V(200))
n = AFIELDS(af)
FOR i = 1 TO n
   ?? af[i, 1], af[i, 2], af[i, 3], ""
ENDFOR
?
? "cursor code page", CPDBF()
Fill(1, latin)
? c1 == "Z", c63 == LEFT(latin, 63), c64 == LEFT(latin, 64), c100 == LEFT(latin, 100)
? LEN(c254), c254 == LEFT(latin, 254), LEN(v200), v200 == LEFT(latin, 200)
Fill(2, "Öztürk")
Fill(3, "abcЖ")
? LEN(RTRIM(c63)), LEN(v200), EMPTY(c100)
GO 1
Put("c100", "abcЖ")
Put("v200", "abcЖ")
? c100 == LEFT(latin, 100), v200 == LEFT(latin, 200)

INDEX ON c1 TAG c1
INDEX ON c100 TAG c100
SCAN
   ?? id
ENDSCAN
?
SEEK "Öz"
? FOUND(), id
SEEK LEFT(latin, 100)
? FOUND(), id
SET ORDER TO c1
SEEK "a"
? FOUND(), id

* A key the code page cannot hold is refused as a translation (9011).
TRY
   SEEK "Жук"
CATCH TO e
   ? "seek", e.ErrorNo, e.Message
ENDTRY

* Tags on a whole field hold 240 characters under MACHINE and under
* GENERAL, whose keys take four bytes a character in a cursor.
Keys(61, latin)
Keys(120, latin)
Keys(121, latin)
Keys(240, latin)
Keys(254, latin)
SELECT t

* COPY TO makes a windows-1252 table with the same widths.
COPY TO copied
USE copied
n = AFIELDS(af)
? "copied", CPDBF(), RECCOUNT(), af[5, 3], af[6, 3], c100 == LEFT(latin, 100)
USE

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

PROCEDURE Put(name, text)
   TRY
      REPLACE (name) WITH text
   CATCH TO e
      ? name, e.ErrorNo, e.Message
   ENDTRY
ENDPROC

* Keys that share all but their last character, and others: SCAN in the
* tag's order, SEEK of whole and partial keys, under MACHINE and GENERAL
* (which sorts "zoë" with "Zoe").
PROCEDURE Keys(width, text)
   LOCAL k, e, stem, made
   stem = LEFT(text, width - 1)
   k = "CREATE CURSOR keys (id I, n C(" + LTRIM(STR(width)) + "))"
   SELECT 0
   &k
   Key(1, stem + "b")
   Key(2, stem + "a")
   Key(3, "Öz")
   Key(4, "zoë")
   Key(5, "Zoe")
   made = ""
   TRY
      INDEX ON n TAG n
      made = "n"
      INDEX ON n TAG g COLLATE "GENERAL"
      made = "ng"
   CATCH TO e
      ? "keys", width, e.ErrorNo, e.Message
   ENDTRY
   IF "n" $ made
      Walk(width, "n", stem)
   ENDIF
   IF "g" $ made
      Walk(width, "g", stem)
   ENDIF
   IF NOT EMPTY(made)
      ?
   ENDIF
   USE
ENDPROC

PROCEDURE Walk(width, tag, stem)
   LOCAL order
   SET ORDER TO (tag)
   order = ""
   SCAN
      order = order + LTRIM(STR(id))
   ENDSCAN
   ?? "keys", width, tag, order, ""
   SEEK stem + "b"
   ?? FOUND(), id, ""
   SEEK stem
   ?? FOUND(), id, ""
ENDPROC

PROCEDURE Key(k, text)
   APPEND BLANK
   REPLACE id WITH k
   REPLACE n WITH text
ENDPROC
