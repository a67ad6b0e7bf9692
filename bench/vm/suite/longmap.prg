* A Map used as a dictionary with keys that share a long prefix
* ("customer-00000001" ..): N values written (N from BENCH_N), then each
* read back; prints the sum of the values read.
LOCAL n, i, m, total
n = VAL(GETENV("BENCH_N"))
m = CREATEOBJECT("Map")
FOR i = 1 TO n
    m["customer-" + PADL(LTRIM(STR(i)), 8, "0")] = i
ENDFOR
total = 0
FOR i = 1 TO n
    total = total + m["customer-" + PADL(LTRIM(STR(i)), 8, "0")]
ENDFOR
? total
