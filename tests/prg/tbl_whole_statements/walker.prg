* Walks tag k, opened NOUPDATE before any writer died, until the file
* "stop" appears. A walk either sees every record counted before it (and
* none beyond the count after it) or fails with error 2066 (a change cut
* short, not yet repaired). Prints "walks <n>
* short <n> damaged <n> errors <n>" after the first faults.
LOCAL nWalks, nShort, nDamaged, nErrors, nCount, nSeen, oErr
USE ws SHARED NOUPDATE
SET ORDER TO k
STRTOFILE("x", "walker" + GETENV("TBL_WORKER"))
STORE 0 TO nWalks, nShort, nDamaged, nErrors
DO WHILE !FILE("stop")
  nWalks = nWalks + 1
  TRY
    nCount = RECCOUNT()
    nSeen = 0
    GO TOP
    DO WHILE !EOF()
      nSeen = nSeen + 1
      SKIP
    ENDDO
    IF nSeen < nCount OR nSeen > RECCOUNT()
      nShort = nShort + 1
      ? "walk", nWalks, "saw", nSeen, "keys of", nCount
    ENDIF
  CATCH TO oErr
    IF oErr.ErrorNo = 2066
      nDamaged = nDamaged + 1
    ELSE
      nErrors = nErrors + 1
      ? "error", oErr.ErrorNo, oErr.Message
    ENDIF
  ENDTRY
ENDDO
? "walks", nWalks, "short", nShort, "damaged", nDamaged, "errors", nErrors
