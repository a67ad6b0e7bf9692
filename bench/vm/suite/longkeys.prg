* A keyed Collection used as a dictionary with keys that share a long
* prefix ("customer-00000001" ..): N values added (N from BENCH_N), then
* each read back by its key; prints the sum of the values read.
LOCAL n, i, c, total
n = VAL(GETENV("BENCH_N"))
c = CREATEOBJECT("Collection")
FOR i = 1 TO n
    c.Add(i, "customer-" + PADL(LTRIM(STR(i)), 8, "0"))
ENDFOR
total = 0
FOR i = 1 TO n
    total = total + c.Item("customer-" + PADL(LTRIM(STR(i)), 8, "0"))
ENDFOR
? total
