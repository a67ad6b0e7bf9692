* A Collection used as a dictionary: 50,000 values added under text keys,
* then each read back by its key; prints the sum of the values read.
LOCAL n, i, c, total
n = 50000
c = CREATEOBJECT("Collection")
FOR i = 1 TO n
    c.Add(i, "k" + LTRIM(STR(i)))
ENDFOR
total = 0
FOR i = 1 TO n
    total = total + c.Item("k" + LTRIM(STR(i)))
ENDFOR
? total
