* Walks the tag up and down and seeks in it while others append; every
* walk must be in key order and see at least the records counted when it
* began. Prints "walks <n> faults <n> errors <n>" and the first faults.
LOCAL nWalk, nStart, nSeen, cPrev, cKey, nFaults, nErrors, oErr, lDown, nSeed
IF GETENV("TBL_NOUPDATE") == "1"
  USE rw SHARED NOUPDATE
ELSE
  USE rw SHARED
ENDIF
SET ORDER TO k
nFaults = 0
nErrors = 0
FOR nWalk = 1 TO 24
  lDown = nWalk % 2 = 0
  TRY
    nStart = RECCOUNT()
    nSeen = 0
    IF lDown
      GO BOTTOM
    ELSE
      GO TOP
    ENDIF
    cPrev = ""
    DO WHILE !EOF() AND !BOF()
      nSeen = nSeen + 1
      cKey = STR(id % 97, 3) + STR(id, 8)
      IF nSeen > 1 AND IIF(lDown, cKey >= cPrev, cKey <= cPrev)
        nFaults = nFaults + 1
        ? "out of order:", cPrev, cKey
      ENDIF
      cPrev = cKey
      SKIP IIF(lDown, -1, 1)
    ENDDO
    IF nSeen < nStart
      nFaults = nFaults + 1
      ? "walk", nWalk, "saw", nSeen, "keys of", nStart
    ENDIF
    nSeed = nWalk * 11
    SEEK STR(nSeed % 97, 3) + STR(nSeed, 8)
    IF !FOUND() OR id <> nSeed
      nFaults = nFaults + 1
      ? "seek missed", nSeed
    ENDIF
  CATCH TO oErr
    nErrors = nErrors + 1
    ? "error", oErr.ErrorNo, oErr.Message
  ENDTRY
ENDFOR
? "walks", nWalk - 1, "faults", nFaults, "errors", nErrors
