* Opens the table for writing (which repairs what a killed writer left)
* and prints "walked <keys> <records> <out of order> <not found>": the
* tag walked in order against the keys built from the records, and every
* record sought by its key.
LOCAL nWidth, nWalked, nBad, nMissed, cPrev, cKey, i
nWidth = VAL(GETENV("GROWTH_WIDTH"))
USE growth SHARED
SET ORDER TO k
nWalked = 0
nBad = 0
cPrev = ""
SCAN
  nWalked = nWalked + 1
  cKey = LEFT(k, nWidth)
  IF nWalked > 1 AND cKey < cPrev
    nBad = nBad + 1
  ENDIF
  cPrev = cKey
ENDSCAN
nMissed = 0
FOR i = 1 TO RECCOUNT()
  GO i
  cKey = LEFT(k, nWidth)
  SEEK cKey
  * Equal keys may name another record: it is found when it holds the key.
  IF !FOUND() OR LEFT(k, nWidth) <> cKey
    nMissed = nMissed + 1
  ENDIF
ENDFOR
? "walked", nWalked, RECCOUNT(), nBad, nMissed
USE
