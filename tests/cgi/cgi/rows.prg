* A page of 50 rows, each printed on its own.
LOCAL i
?? "<table>"
FOR i = 1 TO 50
   ? "<tr><td>" + LTRIM(STR(i)) + "</td></tr>"
ENDFOR
? "</table>"
