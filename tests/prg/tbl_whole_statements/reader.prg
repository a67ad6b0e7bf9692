* Walks both tags and seeks committed keys beside the writers, until the
* file "stop" appears. A walk of tag k must see every record counted before
* it began and none beyond the count after it ended; tag code must yield
* codes in order and never a blank one; a seek of a counted record must
* find it. Prints "walks <n> short <n> disagree <n> misses <n> errors <n>"
* after the first faults.
LOCAL nWalks, nShort, nDisagree, nMisses, nErrors, nStart, nSeen, nPrev, cPrev, lDown, nId, oErr
IF GETENV("TBL_NOUPDATE") == "1"
  USE ws SHARED NOUPDATE
ELSE
  USE ws SHARED
ENDIF
RAND(VAL(GETENV("TBL_WORKER")) * 104729 + 3)
STORE 0 TO nWalks, nShort, nDisagree, nMisses, nErrors
DO WHILE !FILE("stop")
  nWalks = nWalks + 1
  lDown = nWalks % 2 = 0
  TRY
    SET ORDER TO k
    nStart = RECCOUNT()
    nSeen = 0
    nPrev = IIF(lDown, 999999999, 0)
    IF lDown
      GO BOTTOM
    ELSE
      GO TOP
    ENDIF
    DO WHILE !EOF() AND !BOF()
      nSeen = nSeen + 1
      IF IIF(lDown, id >= nPrev, id <= nPrev)
        nDisagree = nDisagree + 1
        ? "tag k out of order:", nPrev, id
      ENDIF
      nPrev = id
      SKIP IIF(lDown, -1, 1)
    ENDDO
    IF nSeen < nStart OR nSeen > RECCOUNT()
      nShort = nShort + 1
      ? "walk", nWalks, "saw", nSeen, "keys of", nStart
    ENDIF
    nId = INT(RAND() * nStart) + 1
    SEEK STR(nId, 8)
    IF !FOUND() OR id <> nId
      nMisses = nMisses + 1
      ? "seek missed", nId, "of", nStart
    ENDIF
    SET ORDER TO code
    cPrev = ""
    GO TOP
    DO WHILE !EOF()
      IF EMPTY(code) OR code < cPrev
        nDisagree = nDisagree + 1
        ? "tag code yields", "[" + code + "]", "after", "[" + cPrev + "]", "record", RECNO()
      ENDIF
      cPrev = code
      SKIP
    ENDDO
  CATCH TO oErr
    nErrors = nErrors + 1
    ? "error", oErr.ErrorNo, oErr.Message
  ENDTRY
ENDDO
? "walks", nWalks, "short", nShort, "disagree", nDisagree, "misses", nMisses, "errors", nErrors
