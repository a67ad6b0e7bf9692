* A FOR counter named like a field of the current table: the loop tests
* the variable its step writes, whether a LOCAL or a PRIVATE, counting up
* or down; FOR EACH writes its variables, not the fields. Each loop stops
* itself after 10 passes, so that a test reading the field (0) cannot hang.
CREATE CURSOR c (i I, j I, x C(1))
APPEND BLANK
CountLocal()
CountPrivate()
LOCAL co, x
co = CREATEOBJECT("Collection")
co.Add("a")
co.Add("b")
FOR EACH x IN co
   ? "each", m.x, c.x == " "
ENDFOR
? "fields", c.i, c.j

PROCEDURE CountLocal
   LOCAL i, passes
   passes = 0
   FOR i = 1 TO 3
      passes = passes + 1
      IF passes > 10
         EXIT
      ENDIF
   ENDFOR
   ? "local", m.i, passes
   passes = 0
   FOR i = 3 TO 1 STEP -1
      passes = passes + 1
      IF passes > 10
         EXIT
      ENDIF
   ENDFOR
   ? "local down", m.i, passes
ENDPROC

PROCEDURE CountPrivate
   PRIVATE j
   LOCAL passes
   passes = 0
   FOR j = 1 TO 3
      passes = passes + 1
      IF passes > 10
         EXIT
      ENDIF
   ENDFOR
   ? "private", m.j, passes
ENDPROC
