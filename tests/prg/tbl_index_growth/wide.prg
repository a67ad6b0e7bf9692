* Under a file-size limit: appends records whose wide keys grow the index
* until a statement is refused, prints "refused <error> <names the index>",
* then walks the tag in the same process: "walked <keys> <records>".
* An EXCLUSIVE table writes its index changes when it is closed (or its
* node cache is full): it is closed and opened again every 20 appends, so
* that the index, not the table, meets the limit first.
LOCAL i, nWalked, lCdx
OpenGrowth()
FOR i = 1 TO VAL(GETENV("GROWTH_APPENDS"))
  TRY
    APPEND BLANK
    REPLACE k WITH TRANSFORM(MOD(i * 7919, 10007)) + REPLICATE("z", 150) + TRANSFORM(i)
    UNLOCK
    IF i % 20 = 0 AND GETENV("GROWTH_MODE") <> "S"
      USE
      OpenGrowth()
    ENDIF
  CATCH TO oErr
    lCdx = ".cdx" $ LOWER(oErr.Message)
    ? "refused", oErr.ErrorNo, lCdx
    EXIT
  ENDTRY
ENDFOR
TRY
  IF !USED("growth")
    OpenGrowth()
  ENDIF
  SET ORDER TO k
  nWalked = 0
  SCAN
    nWalked = nWalked + 1
  ENDSCAN
  ? "walked", nWalked, RECCOUNT()
CATCH TO oErr
  ? "walk refused", oErr.ErrorNo
ENDTRY
USE

PROCEDURE OpenGrowth()
  IF GETENV("GROWTH_MODE") == "S"
    USE growth SHARED
  ELSE
    USE growth EXCLUSIVE
  ENDIF
ENDPROC
