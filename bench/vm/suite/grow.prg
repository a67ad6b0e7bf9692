* An array grown to 40,000 elements one DIMENSION at a time, each new
* element set; prints the sum.
LOCAL n, i, total
n = 40000
DIMENSION a[1]
FOR i = 1 TO n
    DIMENSION a[i]
    a[i] = i
ENDFOR
total = 0
FOR i = 1 TO n
    total = total + a[i]
ENDFOR
? total
