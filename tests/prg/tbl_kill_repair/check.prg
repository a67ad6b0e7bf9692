* After a kill: opens the table for writing and reports what a user would
* meet. Prints "tags <count>", then per tag "<name> <keys walked> <keys
* expected> <keys out of order or not matching their record>", then
* "records <count>" and every id in the order of tag id. Every record is
* also looked up by SEEK in tags id and uname: a miss, or a key found on
* another record, counts as out of place. With KILL_EXCLUSIVE=1 in the
* environment it opens the table EXCLUSIVE.
LOCAL aTags[1], nTags, k, nWalked, nWanted, nBad, cPrev, cKey, nEven, nId
IF GETENV("KILL_EXCLUSIVE") == "1"
  USE kills EXCLUSIVE
ELSE
  USE kills SHARED
ENDIF
nTags = ATAGINFO(aTags)
? "tags", nTags
nEven = 0
SET ORDER TO
SCAN
  IF n % 2 = 0
    nEven = nEven + 1
  ENDIF
ENDSCAN
FOR k = 1 TO nTags
  SET ORDER TO (aTags[k, 1])
  nWalked = 0
  nBad = 0
  cPrev = ""
  SCAN
    nWalked = nWalked + 1
    DO CASE
    CASE UPPER(aTags[k, 1]) == "ID"
      cKey = STR(id, 10)
    CASE UPPER(aTags[k, 1]) == "UNAME"
      cKey = UPPER(name) + STR(id, 8)
    OTHERWISE
      cKey = STR(n, 10)
      IF n % 2 <> 0
        nBad = nBad + 1
      ENDIF
    ENDCASE
    IF nWalked > 1 AND cKey < cPrev
      nBad = nBad + 1
    ENDIF
    cPrev = cKey
  ENDSCAN
  IF UPPER(aTags[k, 1]) == "ID" OR UPPER(aTags[k, 1]) == "UNAME"
    FOR nId = 1 TO RECCOUNT()
      GO nId
      cKey = IIF(UPPER(aTags[k, 1]) == "ID", id, UPPER(name) + STR(id, 8))
      SEEK cKey
      IF !FOUND() OR RECNO() <> nId
        nBad = nBad + 1
      ENDIF
    ENDFOR
  ENDIF
  nWanted = IIF(UPPER(aTags[k, 1]) == "EVEN", nEven, RECCOUNT())
  ? LOWER(aTags[k, 1]), nWalked, nWanted, nBad
ENDFOR
? "records", RECCOUNT()
SET ORDER TO id
SCAN
  ? id
ENDSCAN
USE
