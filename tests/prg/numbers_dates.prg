* Numeric, date and array functions.
LOCAL n, b
? "round:", ROUND(2.345, 2), INT(-2.7), FLOOR(-2.5), CEILING(2.1)
? "abs/sqrt/mod:", ABS(-3), SQRT(16), MOD(-7, 3)
? "bits:", BITAND(12, 10), BITOR(12, 10), BITXOR(12, 10), BITLSHIFT(1, 4)
? "date parts:", YEAR({^2024-02-29}), MONTH({^2024-02-29}), DAY({^2024-02-29})
? "dtos:", DTOS({^2024-02-29}), DTOC({^2024-02-29}, 1)
? "dow:", DOW({^2024-12-15}), CDOW({^2024-12-15}), CMONTH({^2024-12-15})
? "date():", DATE(2024, 1, 31) + 1
DIMENSION a(4)
a[1] = 3
a[2] = 1
a[3] = 4
a[4] = 2
ASORT(a)
? "asort:", a[1], a[2], a[3], a[4]
? "ascan/alen:", ASCAN(a, 4), ALEN(a)
n = ALINES(@b, "x" + CHR(10) + "y")
? "alines:", n, b[2]
