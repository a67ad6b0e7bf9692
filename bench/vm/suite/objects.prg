* 100,000 objects of a Custom subclass with three properties, all kept
* alive in an array; prints a checksum. Run for peak memory.
LOCAL n, i, total
n = 100000
DIMENSION a[n]
FOR i = 1 TO n
    a[i] = CREATEOBJECT("point")
    a[i].x = i
ENDFOR
total = 0
FOR i = 1 TO n
    IF a[i].x = i
        total = total + a[i].y + a[i].z
    ENDIF
ENDFOR
? total

DEFINE CLASS point AS Custom
    x = 0
    y = 1
    z = 2
ENDDEFINE
