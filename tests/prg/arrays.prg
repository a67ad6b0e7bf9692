* Arrays: DIMENSION, elements, two dimensions, STORE, FOR EACH.
LOCAL i, s, x
DIMENSION a(3)
? "initial:", a[1], a[2], a[3]
STORE 7 TO a[1], a[2]
? "store:", a[1], a[2], a[3]
DIMENSION m(2, 3)
FOR i = 1 TO 6
    m[i] = i * 10
ENDFOR
? "two dimensions:", m[1, 1], m[1, 3], m[2, 1], m[2, 3]
s = 0
FOR EACH x IN m
    s = s + x
ENDFOR
? "for each sum:", s
DIMENSION a(5)
a[5] = "last"
? "redimension keeps:", a[1], a[5]
