* A LOCAL counter named like a field of the current cursor: the loop test
* reads the variable the step adds to, never the field, whatever the
* field holds; with no table current nothing changes. Each loop that could
* run on stops itself.
LOCAL n, i, k
CREATE CURSOR c (n I)
APPEND BLANK
REPLACE n WITH 100
k = 0
FOR n = 1 TO 3
  k = k + 1
  IF k = 5
    EXIT
  ENDIF
ENDFOR
? "field above the limit:", k, M.n, n
REPLACE n WITH 2
k = 0
FOR n = 1 TO 3
  k = k + 1
  IF k = 5
    EXIT
  ENDIF
ENDFOR
? "field inside the limit:", k, M.n, n
REPLACE n WITH 3
k = 0
FOR n = 1 TO 3 STEP 0
  k = k + 1
  IF k = 5
    EXIT
  ENDIF
ENDFOR
? "field at the limit, step 0:", k, M.n
k = 0
FOR i = 1 TO 4
  k = k + i
ENDFOR
? "other name:", k, i
USE
k = 0
FOR n = 1 TO 3
  k = k + n
ENDFOR
? "no table:", k, n
