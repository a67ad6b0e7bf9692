* Operators, precedence, types and comparisons.
? "int add:", 1 + 2
? "precedence:", 2 + 3 * 4
? "parens:", (2 + 3) * 4
? "division:", 7 / 2
? "modulo:", 7 % 3
? "power:", 2 ^ 10
? "unary minus:", -(3 - 5)
? "concat:", "ab" + "cd"
? "trim concat:", "ab  " - "cd"
? "string compare:", "abc" = "ab"
? "exact compare:", "abc" == "ab"
? "contains:", "b" $ "abc"
? "logical:", .T. AND .F., .T. OR .F., NOT .T.
? "null:", .NULL.
? "null add:", ISNULL(.NULL. + 1)
? "compare numbers:", 3 > 2, 2 >= 3, 1 <> 2, 1 != 1
? "iif:", IIF(1 > 0, "yes", "no")
? "nested iif:", IIF(.F., 1, IIF(.T., 2, 3))
? "date literal:", {^2024-12-31}
? "date math:", {^2024-12-31} + 1
? "currency:", $12.34 + $0.66
