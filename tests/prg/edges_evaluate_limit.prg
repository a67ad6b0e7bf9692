* EVALUATE of an expression beyond a limit raises that limit's own error,
* not a syntax error: 9013 "Parser stack exhausted." beyond the parser's,
* 103 beyond the compiler's nesting bound; TYPE() gives "U" for both; an
* expression within the limits still evaluates.
LOCAL s
s = REPLICATE("1+", 300) + "1"
? "300 terms:", EVALUATE(s)
DO try_evaluate WITH REPLICATE("1+", 50000) + "1"
DO try_evaluate WITH REPLICATE("(", 50000) + "1" + REPLICATE(")", 50000)
DO try_evaluate WITH REPLICATE("-", 50000) + "1"
? "TYPE:", TYPE(REPLICATE("1+", 50000) + "1"), TYPE(REPLICATE("(", 50000) + "1" + REPLICATE(")", 50000))
* A real syntax error stays one.
DO try_evaluate WITH "1 +* 2"

PROCEDURE try_evaluate(text)
  TRY
    ? LEN(text), EVALUATE(text)
  CATCH TO ex
    ? LEN(text), ex.ErrorNo, ex.Message
  ENDTRY
ENDPROC
