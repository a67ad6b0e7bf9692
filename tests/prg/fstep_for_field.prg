* A LOCAL counter named like a field of the current cursor: the loop test
* reads the name as a plain name, so it meets the field first; the step
* adds to the variable only. With no table current the variable counts.
LOCAL n, i, k
CREATE CURSOR c (n I)
APPEND BLANK
REPLACE n WITH 100
k = 0
FOR n = 1 TO 3
  k = k + 1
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
