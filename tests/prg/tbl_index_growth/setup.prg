* Makes growth.dbf: GROWTH_RECORDS records of a C(GROWTH_WIDTH) field with
* one tag on it, and with GROWTH_TAGS=2 a second tag of the field's other
* end (so that appends grow the index faster than the table).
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
IF GETENV("GROWTH_TAGS") == "2"
  INDEX ON RIGHT(k, 200) TAG k2
ENDIF
USE
