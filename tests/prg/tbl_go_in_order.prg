* GO by record number under a controlling tag, then a step in the tag's
* order: the step starts from the record GO reached, in ascending and
* descending order, forwards and backwards, and after a SEEK elsewhere.
CREATE CURSOR t (id I)
FOR i = 9 TO 4 STEP -1
  APPEND BLANK
  REPLACE id WITH i
ENDFOR
INDEX ON id TAG id
Steps()
SET ORDER TO TAG id DESCENDING
Steps()

PROCEDURE Steps()
  GO 3
  SKIP
  ? "GO 3, SKIP:", RECNO(), id
  GO 1
  SKIP -1
  ? "GO 1, SKIP -1:", RECNO(), id, BOF()
  SEEK 4
  GO 4
  SKIP 2
  ? "SEEK 4, GO 4, SKIP 2:", RECNO(), id, EOF()
ENDPROC
