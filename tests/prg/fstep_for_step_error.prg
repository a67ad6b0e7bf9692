* A LOCAL counter the body turns into a string: the step fails, and the
* error names the counter's position in the FOR statement.
LOCAL i
FOR i = 1 TO 3
  ? i
  i = "x"
ENDFOR
? "not reached"
