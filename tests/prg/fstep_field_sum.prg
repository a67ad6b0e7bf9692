* A field added into a LOCAL (`n = n + field`) as the loop runs it: a plain
* integer field into an integer LOCAL, and each case that must take the
* general sum instead: the LOCAL's own name is a field, the LOCAL holds a
* number with decimals, the field is numeric or nullable, the sum passes the
* integers, and another cursor whose field of the name lies elsewhere.
LOCAL n, s, i, big, d
CREATE CURSOR c (n I, id I, amt N(8,2), z I NULL)
FOR i = 1 TO 4
  APPEND BLANK
  REPLACE n WITH 10 * i
  REPLACE id WITH i
  REPLACE amt WITH i + 0.25
  REPLACE z WITH IIF(i < 4, 7, .NULL.)
ENDFOR
s = 0
SCAN
  s = s + id
ENDSCAN
? "integer field:", s
n = 0
SCAN
  n = n + id
ENDSCAN
? "the sum's name is a field:", M.n
d = 0.5
SCAN
  d = d + id
ENDSCAN
? "into a non-integer:", d
s = 0
SCAN
  s = s + amt
ENDSCAN
? "numeric field:", s
s = 0
SCAN
  s = s + z
ENDSCAN
? "nullable field with a null:", s
big = 9223372036854775800
SCAN
  big = big + id
ENDSCAN
? "past the integers:", big
CREATE CURSOR e (x I, id I)
FOR i = 1 TO 3
  APPEND BLANK
  REPLACE x WITH 1000
  REPLACE id WITH 100 * i
ENDFOR
s = 0
FOR i = 1 TO 2
  SELECT IIF(i = 1, "c", "e")
  SCAN
    s = s + id
  ENDSCAN
ENDFOR
? "two cursors:", s
