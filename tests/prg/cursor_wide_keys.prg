* Tags of 240-character UTF-8 keys (960 bytes) on a cursor, over many
* records: built at once, then kept in step with appends, changes and
* deletes (leaves and interior nodes split), walked both ways and sought,
* and built again by REINDEX. One tag's keys differ in their first
* characters, the other's only in their last.
LOCAL stem, i, p, k
stem = LEFT(REPLICATE("Zoë Жук 漢😀", 24), 235)
CREATE CURSOR w (id I, n C(240))
FOR i = 1 TO 150
   Add(i, MOD(i * 37, 307), stem)
ENDFOR
INDEX ON n TAG front
INDEX ON RIGHT(n, 235) + LEFT(n, 5) TAG back
FOR i = 151 TO 300
   Add(i, MOD(i * 37, 307), stem)
ENDFOR
* New keys for every fifth record: each change deletes an entry and
* inserts one elsewhere.
FOR i = 5 TO 300 STEP 5
   GO i
   REPLACE n WITH STRTRAN(STR(400 + i, 5), " ", "0") + stem
ENDFOR
GO 7
DELETE
Check("front")
Check("back")
REINDEX
Check("front")
Check("back")

PROCEDURE Add(k, p, stem)
   APPEND BLANK
   REPLACE id WITH k
   REPLACE n WITH STRTRAN(STR(p, 5), " ", "0") + stem
ENDPROC

* The tag's order holds every record once, ascending; backwards the same
* descending; SEEK of each record's whole key finds that record.
PROCEDURE Check(tag)
   LOCAL count, last, up, down, found, r, key
   SET ORDER TO (tag)
   count = 0
   last = -1
   up = .T.
   SCAN
      count = count + 1
      up = up AND VAL(LEFT(n, 5)) > last
      last = VAL(LEFT(n, 5))
   ENDSCAN
   GO BOTTOM
   last = 100000
   down = .T.
   DO WHILE NOT BOF()
      down = down AND VAL(LEFT(n, 5)) < last
      last = VAL(LEFT(n, 5))
      SKIP -1
   ENDDO
   found = 0
   FOR r = 1 TO RECCOUNT()
      GO r
      IF tag == "front"
         key = n
      ELSE
         key = RIGHT(n, 235) + LEFT(n, 5)
      ENDIF
      SEEK key
      IF FOUND() AND RECNO() = r
         found = found + 1
      ENDIF
   ENDFOR
   ? tag, count, up, down, found
ENDPROC
