* Integer products and remainders, which the interpreter computes itself
* while both operands are integers: signs, products past the integer range
* (they become numbers), the divisor -1 with the smallest integer, zero,
* .NULL. and numeric operands (the value layer's own rules).
LOCAL pairs, k, a, b, p, r
pairs = "7,3;-7,3;7,-3;-7,-3;0,5;6,3;-6,3;5,1;5,-1;3037000500,3037000500;-3037000500,3037000500;4611686018427387904,2;-4611686018427387904,2;9223372036854775807,-1"
FOR k = 1 TO GETWORDCOUNT(pairs, ";")
    a = INT(VAL(GETWORDNUM(GETWORDNUM(pairs, k, ";"), 1, ",")))
    b = INT(VAL(GETWORDNUM(GETWORDNUM(pairs, k, ";"), 2, ",")))
    p = a * b
    r = a % b
    ? a, b, "product", p, VARTYPE(p), "remainder", r, VARTYPE(r), r = MOD(a, b)
ENDFOR
* The smallest integer by -1: the remainder is 0 and nothing traps.
a = -9223372036854775807 - 1
? "min % -1:", a % -1, "min * 1:", a * 1
* Numbers and integers mixed, and .NULL.
a = 7
b = .NULL.
? (a + 0.5) % 2, a % 2.5, 2.5 * a, a * 0.5
? b * a, a % b, a * b
* A zero divisor gives the dividend.
a = 5
b = 0
? "5 % 0:", a % b
b = "x"
TRY
    ? a * b
CATCH TO e
    ? "5 * 'x':", e.ErrorNo
ENDTRY
