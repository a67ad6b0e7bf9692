* After the room came back: opens t SHARED and then EXCLUSIVE, printing
* "opened <mode> <records>", then per tag "tag <name> <keys walked> <keys
* out of order>", every id in record order ("ids <id> ...") and each
* record's name ("R <recno> <name>"); then one
* more append, found by its key ("write ok").
LOCAL aTags[1], nTags, k, nWalked, nBad, cPrev, cKey, cIds, e
TRY
  USE t SHARED
  ? "opened shared", RECCOUNT()
  USE t EXCLUSIVE
  ? "opened exclusive", RECCOUNT()
CATCH TO e
  ? "caught", e.ErrorNo, e.Message
  RETURN
ENDTRY
nTags = ATAGINFO(aTags)
FOR k = 1 TO nTags
  SET ORDER TO (aTags[k, 1])
  nWalked = 0
  nBad = 0
  SCAN
    nWalked = nWalked + 1
    DO CASE
    CASE UPPER(aTags[k, 1]) == "ID"
      cKey = STR(id, 10)
    CASE UPPER(aTags[k, 1]) == "NAME"
      cKey = name
    OTHERWISE
      cKey = RIGHT(name, 20)
    ENDCASE
    IF nWalked > 1 AND cKey < cPrev
      nBad = nBad + 1
    ENDIF
    cPrev = cKey
  ENDSCAN
  ? "tag", LOWER(aTags[k, 1]), nWalked, nBad
ENDFOR
SET ORDER TO
cIds = "ids"
SCAN
  cIds = cIds + " " + LTRIM(STR(id))
ENDSCAN
? cIds
SCAN
  ? "R", RECNO(), ALLTRIM(name)
ENDSCAN
SET ORDER TO name
APPEND BLANK
REPLACE name WITH "after the room came back"
SEEK "after the room came back"
IF FOUND() AND RECNO() = RECCOUNT()
  ? "write ok"
ENDIF
USE
