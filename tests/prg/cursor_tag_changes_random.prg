* Random statement streams against tags kept up to date one change at a
* time, on 512-byte nodes (a windows-1252 cursor's C(60) keys, and those
* of a table on disk opened SHARED) and on 4096-byte nodes (a UTF-8
* cursor's C(100) and C(240) keys, 400 and 960 bytes): appends with
* and without a key, REPLACEs of the key (long and short texts, shared
* starts, blanks, the value already there, another record's key), GATHER
* of the key with another field, DELETE and RECALL. Tag k holds every record, tag kf those not deleted.
* At intervals each tag's walk is checked against the records themselves
* (every record once, keys ascending, equal keys by record number, the
* deleted ones left out of kf) and SEEK of each record's key lands on the
* first record of that key; now and then, and at the end, the walks must
* also equal those of the tags built again by REINDEX.
PRIVATE nSeed, aWords, aStarts
DIMENSION aWords[1], aStarts[1]
LOCAL cLatin, cMixed
cLatin = "a,b,Z,0,9,é,Ü,ß,ø,Æ, ,x,y"
cMixed = "a,b,Z,0,9,é,Ü,ß,Ж,я,λ,Ω,漢,字,😀,🎉, ,x"
Stream("windows-1252, C(60)", "CREATE CURSOR c1 CODEPAGE = 1252 (f1 C(60), n I)", 60, ;
       cLatin, "Anna,Ærø,Zoë,0", 11)
Stream("UTF-8, C(100)", "CREATE CURSOR c2 CODEPAGE = 65001 (f1 C(100), n I)", 100, ;
       cMixed, "Anna,Жанна,Ωmega,漢字,😀x", 29)
Stream("UTF-8, C(240)", "CREATE CURSOR c3 CODEPAGE = 65001 (f1 C(240), n I)", 240, ;
       cMixed, "Anna,Жанна,Ωmega,漢字,😀x", 43)
Stream("table SHARED, C(60)", "CREATE TABLE t4 CODEPAGE = 1252 (f1 C(60), n I)", 60, ;
       cLatin, "Anna,Ærø,Zoë,0", 57)

PROCEDURE Stream(cWhat, cCreate, nWidth, cAlphabet, cStarts, nStart)
   LOCAL nStep, nBad, nRebuilt, lShared
   nSeed = nStart
   Words(@aWords, cAlphabet)
   Words(@aStarts, cStarts)
   &cCreate
   INDEX ON f1 TAG k
   INDEX ON f1 TAG kf FOR !DELETED()
   lShared = "TABLE" $ cCreate
   IF lShared
      USE t4 SHARED
   ENDIF
   nBad = 0
   nRebuilt = 0
   FOR nStep = 1 TO 3000
      Change(nWidth)
      IF nStep % 300 = 0
         nBad = nBad + Check(nStep)
      ENDIF
      IF nStep % 1000 = 0
         nBad = nBad + AgainstRebuild(nStep, lShared)
         nRebuilt = nRebuilt + 1
      ENDIF
   ENDFOR
   ? cWhat, "records", RECCOUNT(), "rebuilds", nRebuilt, "faults", nBad
   USE
ENDPROC

PROCEDURE Words(aTo, cList)
   LOCAL i
   DIMENSION aTo[GETWORDCOUNT(cList, ",")]
   FOR i = 1 TO ALEN(aTo)
      aTo[i] = GETWORDNUM(cList, i, ",")
   ENDFOR
ENDPROC

FUNCTION Rnd(nBelow)
   nSeed = MOD(nSeed * 16807, 2147483647)
   RETURN MOD(nSeed, nBelow)
ENDFUNC

* A text of up to nWidth characters: one of a few shared starts, then
* random characters of the alphabet or one of them repeated, mostly short,
* some filling the field.
FUNCTION AText(nWidth)
   LOCAL s, n, i
   s = IIF(Rnd(6) = 0, "", aStarts[Rnd(ALEN(aStarts)) + 1])
   n = IIF(Rnd(4) = 0, nWidth, Rnd(nWidth / 3))
   IF Rnd(3) = 0
      * One character repeated: in UTF-8 up to four bytes each.
      s = s + TRANSFORM(Rnd(1000)) + REPLICATE(aWords[Rnd(ALEN(aWords)) + 1], n)
   ELSE
      FOR i = 1 TO n
         s = s + aWords[Rnd(ALEN(aWords)) + 1]
      ENDFOR
   ENDIF
   RETURN LEFT(s, nWidth)
ENDFUNC

PROCEDURE Change(nWidth)
   LOCAL nKind, cOther, aValues
   nKind = Rnd(20)
   IF nKind < 3 OR RECCOUNT() < 5
      APPEND BLANK
      REPLACE n WITH RECNO()
      IF nKind <> 0
         REPLACE f1 WITH AText(nWidth)
      ENDIF
      RETURN
   ENDIF
   GO Rnd(RECCOUNT()) + 1
   DO CASE
   CASE nKind < 11
      REPLACE f1 WITH AText(nWidth)
   CASE nKind = 11
      REPLACE f1 WITH ""
   CASE nKind = 12
      REPLACE f1 WITH f1
   CASE nKind = 13
      cOther = f1
      GO Rnd(RECCOUNT()) + 1
      REPLACE f1 WITH cOther
   CASE nKind = 14
      REPLACE f1 WITH LEFT(f1, Rnd(8)) + AText(nWidth)
   CASE nKind < 17
      SCATTER TO aValues
      aValues[1] = IIF(nKind = 15, aValues[1], AText(nWidth))
      aValues[2] = aValues[2] + 1
      GATHER FROM aValues
   OTHERWISE
      IF DELETED()
         RECALL
      ELSE
         DELETE
      ENDIF
   ENDCASE
ENDPROC

* The faults found in both tags, each reported with the step it was met at.
FUNCTION Check(nStep)
   LOCAL nBad
   nBad = CheckTag("k", nStep) + CheckTag("kf", nStep)
   SET ORDER TO
   RETURN nBad
ENDFUNC

FUNCTION CheckTag(cTag, nStep)
   LOCAL aSeen[RECCOUNT()], nBad, nCount, nExpected, cPrev, nPrev, r, cKey, nFirst
   nBad = 0
   nCount = 0
   cPrev = ""
   nPrev = 0
   SET ORDER TO (cTag)
   SET EXACT ON
   SCAN
      nCount = nCount + 1
      IF aSeen[RECNO()] = .T.
         nBad = nBad + Fault(nStep, cTag, "record twice", RECNO())
      ENDIF
      aSeen[RECNO()] = .T.
      IF nCount > 1 AND (cPrev > f1 OR (cPrev == f1 AND nPrev > RECNO()))
         nBad = nBad + Fault(nStep, cTag, "out of order", RECNO())
      ENDIF
      cPrev = f1
      nPrev = RECNO()
   ENDSCAN
   nExpected = 0
   FOR r = 1 TO RECCOUNT()
      GO r
      IF cTag == "k" OR !DELETED()
         nExpected = nExpected + 1
         IF aSeen[r] <> .T.
            nBad = nBad + Fault(nStep, cTag, "record missing", r)
         ENDIF
         cKey = f1
         * The first record of the key: found by the walk's order.
         nFirst = r
         SEEK cKey
         IF !FOUND() OR !(f1 == cKey) OR RECNO() > nFirst
            nBad = nBad + Fault(nStep, cTag, "seek missed", r)
         ELSE
            SKIP -1
            IF !BOF() AND f1 == cKey
               nBad = nBad + Fault(nStep, cTag, "seek not on the first", r)
            ENDIF
         ENDIF
      ELSE
         IF aSeen[r] = .T.
            nBad = nBad + Fault(nStep, cTag, "deleted record in", r)
         ENDIF
      ENDIF
   ENDFOR
   IF nCount <> nExpected
      nBad = nBad + Fault(nStep, cTag, "entries " + TRANSFORM(nCount) + " of", nExpected)
   ENDIF
   SET EXACT OFF
   RETURN nBad
ENDFUNC

FUNCTION Fault(nStep, cTag, cWhat, nRecord)
   ? "step", nStep, "tag", cTag, cWhat, nRecord
   RETURN 1
ENDFUNC

* A shared table is opened alone for the REINDEX, and shared again after.
FUNCTION AgainstRebuild(nStep, lShared)
   LOCAL cBefore, cAfter
   cBefore = Walk("k") + Walk("kf")
   IF lShared
      USE t4 EXCLUSIVE
   ENDIF
   REINDEX
   cAfter = Walk("k") + Walk("kf")
   IF lShared
      USE t4 SHARED
   ENDIF
   SET ORDER TO
   IF cBefore == cAfter
      RETURN 0
   ENDIF
   RETURN Fault(nStep, "k, kf", "differ from a rebuild", 0)
ENDFUNC

FUNCTION Walk(cTag)
   LOCAL s
   s = cTag + ":"
   SET ORDER TO (cTag)
   SCAN
      s = s + " " + TRANSFORM(RECNO())
   ENDSCAN
   RETURN s
ENDFUNC
