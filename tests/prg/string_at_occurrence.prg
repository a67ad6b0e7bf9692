* AT() with an occurrence: matches counted left to right without overlap;
* a negative occurrence never matches; occurrence 0 is an error.
Show("c", "abcabc", 2)
Show("aa", "aaaa", 2)
Show("aa", "aaaa", 3)
Show("c", "abcabc", -1)
Show("a", "aaa", -3)
Show("a", "a", -9223372036854775807)
Show("b", "abc", 0)

PROCEDURE Show(search, text, n)
   LOCAL e
   TRY
      ? search, text, n, AT(search, text, n)
   CATCH TO e
      ? search, text, n, "error", e.ErrorNo
   ENDTRY
ENDPROC
