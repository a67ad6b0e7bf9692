* The next open of the cut table: refused ("caught open <number>"), or
* "opened <records> <records with id 0>".
LOCAL e, nZero
TRY
  USE t SHARED
  nZero = 0
  SCAN
    IF id = 0
      nZero = nZero + 1
    ENDIF
  ENDSCAN
  ? "opened", RECCOUNT(), nZero
  USE
CATCH TO e
  ? "caught open", e.ErrorNo
ENDTRY
