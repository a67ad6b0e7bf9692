* Opens t as HOLD_MODE says (exclusive, exclusive_read or shared), reads a
* record near the end (locking it with LOCK() when HOLD_LOCK is 1),
* makes ready.txt and waits for cut.done, which the
* driver makes once it has cut the file short. Then (open for writing) it
* rewrites the record it holds, reads a record the cut took, and (open for
* writing) appends one, printing
* "ok <step>" or "caught <step> <number>" for each, and closes the table.
LOCAL cMode, e
cMode = GETENV("HOLD_MODE")
DO CASE
CASE cMode == "shared"
  USE t SHARED
CASE cMode == "exclusive_read"
  USE t EXCLUSIVE NOUPDATE
OTHERWISE
  USE t EXCLUSIVE
ENDCASE
GO 990
? "before", id
IF GETENV("HOLD_LOCK") == "1"
  ? "locked", LOCK()
ENDIF
STRTOFILE("ready", "ready.txt")
DO WHILE !FILE("cut.done")
  SLEEP(10)
ENDDO
IF cMode <> "exclusive_read"
  TRY
    REPLACE name WITH "rewritten after the file was cut short"
    ? "ok rewrite"
  CATCH TO e
    ? "caught rewrite", e.ErrorNo
  ENDTRY
ENDIF
TRY
  GO 700
  ? "ok read", id, ALLTRIM(name)
CATCH TO e
  ? "caught read", e.ErrorNo
ENDTRY
IF cMode <> "exclusive_read"
  TRY
    APPEND BLANK
    REPLACE id WITH 5000
    UNLOCK
    ? "ok append"
  CATCH TO e
    ? "caught append", e.ErrorNo
  ENDTRY
ENDIF
TRY
  USE
CATCH TO e
  ? "caught close", e.ErrorNo
ENDTRY
