* After the space was freed: opens the table for writing and prints what
* it holds. "count <records> <fields>", "memo <length> <first letter>" of
* record 1, "R <recno> <id> <name>" for every record in record order, then
* per tag "tag <name> <keys walked> <keys out of order>" (the tags id and
* name are checked against their records), and "write ok" when one more
* append is found by its key.
LOCAL aTags[1], aFields[1], nTags, k, nWalked, nBad, vPrev, vKey
USE t EXCLUSIVE
? "count", RECCOUNT(), AFIELDS(aFields)
GO 1
? "memo", LEN(m), LEFT(m, 1)
SET ORDER TO
SCAN
  ? "R", RECNO(), id, ALLTRIM(name)
ENDSCAN
nTags = ATAGINFO(aTags)
FOR k = 1 TO nTags
  SET ORDER TO (aTags[k, 1])
  nWalked = 0
  nBad = 0
  SCAN
    nWalked = nWalked + 1
    DO CASE
    CASE UPPER(aTags[k, 1]) == "ID"
      vKey = id
    CASE UPPER(aTags[k, 1]) == "NAME"
      vKey = UPPER(name)
    OTHERWISE
      vKey = name + STR(id + VAL(SUBSTR(aTags[k, 1], 4)), 10)
    ENDCASE
    IF nWalked > 1 AND vKey < vPrev
      nBad = nBad + 1
    ENDIF
    vPrev = vKey
  ENDSCAN
  ? "tag", LOWER(aTags[k, 1]), nWalked, nBad
ENDFOR
SET ORDER TO id
APPEND BLANK
REPLACE id WITH 999999
REPLACE name WITH "after"
SEEK 999999
IF FOUND() AND ALLTRIM(name) == "after"
  ? "write ok"
ENDIF
USE
