* DESCENDING() answers for the order in force: a tag controls it and it
* runs descending, whether the tag is descending or SET ORDER chose it.
CREATE TABLE t (n I)
FOR i = 1 TO 3
  APPEND BLANK
  REPLACE n WITH i
ENDFOR
INDEX ON n TAG up
INDEX ON n TAG down DESCENDING
SET ORDER TO
? "record order:", DESCENDING()
SET ORDER TO up
GO TOP
? "up:", DESCENDING(), n
SET ORDER TO up DESCENDING
GO TOP
? "up DESCENDING:", DESCENDING(), n
SET ORDER TO up ASCENDING
GO TOP
? "up ASCENDING:", DESCENDING(), n
SET ORDER TO down
GO TOP
? "down:", DESCENDING(), n
SET ORDER TO down ASCENDING
GO TOP
? "down ASCENDING:", DESCENDING(), n
SET ORDER TO down DESCENDING
GO TOP
? "down DESCENDING:", DESCENDING(), n
USE
