* 2 MB of rows, then the request body, which the test sends only after
* it has received most of the rows.
LOCAL i
FOR i = 1 TO 2000
   ? REPLICATE("x", 998)
ENDFOR
?? FILETOSTR("tarvo://stdin", "utf-8")
