* 200,000 objects made by CREATEOBJECT and dropped at once; prints the
* count. Its instructions over the count bound what one CREATEOBJECT costs.
LOCAL n, i, o
n = 200000
FOR i = 1 TO n
    o = CREATEOBJECT("point")
ENDFOR
? n

DEFINE CLASS point AS Custom
    x = 0
    y = 1
    z = 2
ENDDEFINE
