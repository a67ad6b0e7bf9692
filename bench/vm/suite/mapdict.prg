* A Map used as a dictionary: 50,000 text keys written, then each read
* back; prints the sum of the values read.
LOCAL n, i, m, total
n = 50000
m = CREATEOBJECT("Map")
FOR i = 1 TO n
    m["k" + LTRIM(STR(i))] = i
ENDFOR
total = 0
FOR i = 1 TO n
    total = total + m["k" + LTRIM(STR(i))]
ENDFOR
? total
