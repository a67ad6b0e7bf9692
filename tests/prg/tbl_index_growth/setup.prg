* Makes growth.dbf: GROWTH_RECORDS records of a C(GROWTH_WIDTH) field with
* one tag on it.
LOCAL i, nWidth, cKey
nWidth = VAL(GETENV("GROWTH_WIDTH"))
cKey = "LEFT(k, " + GETENV("GROWTH_WIDTH") + ")"
CREATE TABLE growth (k C(200), n I)
FOR i = 1 TO VAL(GETENV("GROWTH_RECORDS"))
  APPEND BLANK
  REPLACE k WITH LEFT(TRANSFORM(MOD(i * 7919, 10007)) + REPLICATE("x", MOD(i * 7, nWidth)), nWidth)
  REPLACE n WITH i
ENDFOR
INDEX ON &cKey TAG k
USE
