* A keyed Collection that loses every other entry by key: N values added
* under text keys (N from BENCH_N), the even ones removed by key, the rest
* walked; prints the count left and the sum of their values.
LOCAL n, i, c, total, v
n = VAL(GETENV("BENCH_N"))
c = CREATEOBJECT("Collection")
FOR i = 1 TO n
    c.Add(i, "k" + LTRIM(STR(i)))
ENDFOR
FOR i = 2 TO n STEP 2
    c.Remove("k" + LTRIM(STR(i)))
ENDFOR
total = 0
FOR EACH v IN c
    total = total + v
ENDFOR
? LTRIM(STR(c.Count)) + " " + LTRIM(STR(total))
