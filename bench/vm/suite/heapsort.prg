* 200,000 numbers of one linear congruential generator, sorted by heap sort;
* prints a checksum of the sorted array.
LOCAL n, x, i, j, l, ir, rra, c
n = 200000
DIMENSION a[n]
x = 42
FOR i = 1 TO n
    x = (x * 48271) % 2147483647
    a[i] = x
ENDFOR
l = 100001
ir = n
DO WHILE .T.
    IF l > 1
        l = l - 1
        rra = a[l]
    ELSE
        rra = a[ir]
        a[ir] = a[1]
        ir = ir - 1
        IF ir = 1
            a[1] = rra
            EXIT
        ENDIF
    ENDIF
    i = l
    j = l + l
    DO WHILE j <= ir
        IF j < ir AND a[j] < a[j + 1]
            j = j + 1
        ENDIF
        IF rra < a[j]
            a[i] = a[j]
            i = j
            j = j + j
        ELSE
            j = ir + 1
        ENDIF
    ENDDO
    a[i] = rra
ENDDO
c = 0
FOR i = 1 TO n
    c = (c + a[i] * i) % 1000000007
ENDFOR
? c
