* A LOCAL counter's FOR step with a table current: the loop test reads the
* variable, so a table with a field of the counter's name that becomes
* current inside the loop, or one that gains such a field, or stops being
* current, changes nothing: every loop runs to its limit.
LOCAL n, k, m
CREATE CURSOR plain (a I)
APPEND BLANK
CREATE CURSOR named (n I)
APPEND BLANK
REPLACE n WITH 2

* Another work area, whose table has the field, selected inside the loop.
SELECT plain
k = 0
FOR n = 1 TO 4
  k = k + 1
  IF k = 3
    SELECT named
  ENDIF
  IF k = 8
    EXIT
  ENDIF
ENDFOR
? "selected inside:", k, M.n, ALIAS()

* The same loop the other way: the field's table left for one without it.
SELECT named
k = 0
FOR n = 1 TO 4
  k = k + 1
  IF k = 3
    SELECT plain
  ENDIF
  IF k = 8
    EXIT
  ENDIF
ENDFOR
? "left inside:", k, M.n, ALIAS()

* The field added to the current table inside the loop.
SELECT plain
k = 0
FOR n = 1 TO 5
  k = k + 1
  IF k = 2
    ALTER TABLE plain ADD COLUMN n I
    REPLACE n WITH 1
  ENDIF
  IF k = 7
    EXIT
  ENDIF
ENDFOR
? "added inside:", k, M.n

* The table closed inside the loop: the variable counts again.
SELECT named
k = 0
m = 0
FOR n = 1 TO 6
  k = k + 1
  IF k = 4
    USE
  ENDIF
  IF k = 20
    EXIT
  ENDIF
ENDFOR
? "closed inside:", k, M.n

* Two loops in turn through one table without the field, then with it.
k = 0
CREATE CURSOR again (b I)
APPEND BLANK
FOR m = 1 TO 2
  FOR n = 1 TO 3
    k = k + 1
    IF k = 12
      EXIT
    ENDIF
  ENDFOR
  IF m = 1
    ALTER TABLE again ADD COLUMN n I
    REPLACE n WITH 0
  ENDIF
ENDFOR
? "second loop:", k, M.n, m
