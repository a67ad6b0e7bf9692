* A Collection that loses every other entry by place: N values added (N
* from BENCH_N), the even ones removed by their place (the j-th even one
* stands at j + 1 when it goes), the rest read back by place; prints the
* count left and the sum of their values.
LOCAL n, i, c, total
n = VAL(GETENV("BENCH_N"))
c = CREATEOBJECT("Collection")
FOR i = 1 TO n
    c.Add(i)
ENDFOR
FOR i = 1 TO INT(n / 2)
    c.Remove(i + 1)
ENDFOR
total = 0
FOR i = 1 TO c.Count
    total = total + c.Item(i)
ENDFOR
? LTRIM(STR(c.Count)) + " " + LTRIM(STR(total))
