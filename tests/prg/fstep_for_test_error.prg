* A LOCAL counter the body turns into a date: the step adds, the test
* against the integer limit fails, and the error names the FOR statement.
LOCAL i
  FOR i = 1 TO 3
    ? i
    i = {^2024-01-01}
  ENDFOR
? "not reached"
