* Sizes a program asks for that no value may have raise error 43 ("There is
* not enough memory to complete this operation."), which TRY catches; the
* program goes on, and what it held before is intact.
LOCAL keep, n
PRIVATE big
keep = "intact"
DO try_size WITH "DIMENSION a[2^31]"
DO try_size WITH "DIMENSION b[10000, 10000]"
DO try_size WITH "DIMENSION c[2^20, 2^20]"
DO try_size WITH "x = SPACE(2000000000) + SPACE(2000000000)"
DO try_size WITH "x = SPACE(2^31)"
DO try_size WITH "x = REPLICATE('ab', 2000000000)"
DO try_size WITH "x = PADL('a', 3000000000)"
DO try_size WITH "x = PADR('a', 3000000000)"
DO try_size WITH "x = CREATEBINARY(SPACE(2^31))"
* A concatenation whose parts are fine but whose result is too big.
big = REPLICATE("x", 2^29 + 1)
DO try_size WITH "x = big + big"
DO try_size WITH "x = big - big"
big = ""
* Sizes within the limit still work.
DIMENSION ok[1000, 100]
n = LEN(SPACE(1000000))
? "within the limit:", ALEN(ok), n, keep

PROCEDURE try_size(statement)
  TRY
    &statement
    ? statement, "gave no error"
  CATCH TO ex
    ? statement, ex.ErrorNo, ex.Message
  ENDTRY
ENDPROC
