* Errors of FOR loops with LOCAL counters, caught: the step added to a
* counter the body made a string, counters, limits and steps of types that
* do not add or compare, and the values left behind.
LOCAL i, n, e
n = 0
TRY
  FOR i = 1 TO 3
    n = n + 1
    i = "x"
  ENDFOR
CATCH TO e
  ? "string in the body:", e.ErrorNo, e.Message
ENDTRY
? "  left:", i, n
TRY
  FOR i = 1 TO 3
    i = {^2024-01-01}
  ENDFOR
CATCH TO e
  ? "date in the body:", e.ErrorNo, e.Message
ENDTRY
? "  left:", DAY(i)
TRY
  FOR i = "a" TO "c"
    ?? "", i
  ENDFOR
CATCH TO e
  ? "string counter:", e.ErrorNo, e.Message
ENDTRY
? "  left:", i
TRY
  FOR i = 1 TO "c"
    ?? "", i
  ENDFOR
CATCH TO e
  ? "string limit:", e.ErrorNo, e.Message
ENDTRY
? "  left:", i
TRY
  FOR i = 1 TO 3 STEP "s"
    ?? "", i
  ENDFOR
CATCH TO e
  ? "string step:", e.ErrorNo, e.Message
ENDTRY
? "  left:", i
TRY
  FOR i = 1 TO 3 STEP .T.
    ?? "", i
  ENDFOR
CATCH TO e
  ? "logical step:", e.ErrorNo, e.Message
ENDTRY
? "  left:", i
n = 0
TRY
  FOR i = 9223372036854775806 TO 9223372036854775807
    n = n + 1
    IF n = 3
      i = "x"
    ENDIF
  ENDFOR
CATCH TO e
  ? "string after the top of the range:", e.ErrorNo, e.Message
ENDTRY
? "  left:", i, n
? "caught in a function:", try_in_function()

FUNCTION try_in_function()
  LOCAL c, r
  r = ""
  TRY
    FOR c = 5 TO 1 STEP -2
      r = r + STR(c, 1)
      IF c = 3
        c = "three"
      ENDIF
    ENDFOR
  CATCH TO e
    r = r + " error " + STR(e.ErrorNo, 3)
  ENDTRY
  RETURN r
