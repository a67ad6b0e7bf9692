* Json.Encode writes every number as valid JSON that reads back as the same
* double: numerics at their own decimals when that text is exact, else the
* shortest text that round-trips; integers and currency as before.
LOCAL x, o
CREATE CURSOR c (n N(6,0), f F(10,0), d N(8,3))
APPEND BLANK
REPLACE n WITH 2
REPLACE f WITH 1000
REPLACE d WITH 0.001
? Json.Encode(n), Json.Encode(f), Json.Encode(d)
? Json.Encode(1 / 1000), Json.Encode(1 / 10^10), Json.Encode(-1 / 10^10)
? Json.Encode(1.5), Json.Encode(2.50), Json.Encode(-0.25), Json.Encode(0.0)
x = 123456789.123456789 * 10^12
? Json.Encode(x)
? Json.Encode(2 / 3), Json.Encode(1 / 3 * 10^20), Json.Encode(10^21)
? Json.Encode(42), Json.Encode($12.5)
* A decoded number goes back out as it came in.
o = Json.Decode('{"small": 0.001, "tiny": 1e-10, "big": 1.2345678901234567e+20, "third": 0.3333333333333333}')
? Json.Encode(o)
