* A writer that packs the table again and again until it is killed: each
* PACK rebuilds the table and its tags under a made name and swaps them in;
* after each one it writes "P <round>" to packs.log.
LOCAL k
USE kills EXCLUSIVE
k = 0
DO WHILE .T.
  k = k + 1
  PACK
  STRTOFILE("P " + LTRIM(STR(k)) + CHR(10), "packs.log", .T.)
ENDDO
