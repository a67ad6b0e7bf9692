* Value, comparison and conversion functions.
? "vartype:", VARTYPE(1), VARTYPE("a"), VARTYPE(.T.), VARTYPE({^2024-01-02}), VARTYPE(.NULL.)
? "empty:", EMPTY(0), EMPTY(""), EMPTY(" x"), EMPTY({})
? "nvl/evl:", NVL(.NULL., 5), EVL(0, 7)
? "inlist/between:", INLIST(2, 1, 2, 3), BETWEEN(5, 1, 4)
? "min/max:", MIN(3, 1, 2), MAX("a", "c", "b")
? "str:", STR(3.14159, 6, 2), STR(42), STR(12345, 3)
? "val:", VAL("12.5") + 1, VAL("abc")
? "transform:", TRANSFORM(12), TRANSFORM(.T.)
? "cast:", CAST(12.7 AS I) + 1
