* A change re-keys a tag only when it changes a field the tag's key or FOR
* reads. Rounds of random changes (REPLACEs of key and other fields,
* appends, deletes and recalls) run over tags on one field through an
* expression, on two fields, with a FOR on a field the key does not read,
* and with a key calling a user function that reads a field it is not
* passed; after each round every tag is walked, built again by REINDEX and
* walked again, and the records and their order must be the same. The
* changes run in the order of a tag without a FOR, and after each one a
* SKIP forward and back must come back to the record changed.
PRIVATE nSeed, nLost
LOCAL nRound, nStep, cBefore, cAfter, nBad
CREATE TABLE t (id I, name C(12), day D, qty I, note C(6))
INDEX ON UPPER(name) TAG nm
INDEX ON DTOS(day) + STR(id, 8) TAG dk
INDEX ON id TAG big FOR qty > 50
INDEX ON LEFT(name, 2) + STR(qty, 4) TAG nq FOR !EMPTY(note)
INDEX ON Twist(id) TAG tw
nSeed = 12345
nBad = 0
nLost = 0
FOR nRound = 1 TO 8
   SET ORDER TO (GETWORDNUM("nm,dk,tw", nRound % 3 + 1, ","))
   FOR nStep = 1 TO 60
      Change()
      StepBack()
   ENDFOR
   cBefore = Walk()
   REINDEX
   cAfter = Walk()
   IF !(cAfter == cBefore)
      nBad = nBad + 1
      ? "round", nRound, "tags before:", cBefore
      ? "round", nRound, "rebuilt:    ", cAfter
   ENDIF
ENDFOR
? "records", RECCOUNT(), "rounds whose tags differ from a rebuild:", nBad
? "changes after which a skip forward and back lost the record:", nLost
SET ORDER TO
nStep = 0
SCAN FOR qty > 50
   nStep = nStep + 1
ENDSCAN
? "records in big:", nStep, "entries:", Entries("big")
nStep = 0
SCAN FOR !EMPTY(note)
   nStep = nStep + 1
ENDSCAN
? "records in nq:", nStep, "entries:", Entries("nq")
USE

FUNCTION Twist(n)
   RETURN STR(qty % 7, 2) + STR(n, 8)
ENDFUNC

FUNCTION Rnd(nBelow)
   nSeed = MOD(nSeed * 16807, 2147483647)
   RETURN MOD(nSeed, nBelow)
ENDFUNC

PROCEDURE Change()
   LOCAL nKind, nAt
   nKind = Rnd(12)
   IF nKind = 0 OR RECCOUNT() = 0
      APPEND BLANK
      IF Rnd(2) = 0
         REPLACE name WITH AName()
         REPLACE id WITH Rnd(40)
      ENDIF
      RETURN
   ENDIF
   * Found through the tag, so that the order's place is the record's.
   nAt = Rnd(RECCOUNT()) + 1
   LOCATE FOR RECNO() = nAt
   DO CASE
   CASE nKind = 1
      IF DELETED()
         RECALL
      ELSE
         DELETE
      ENDIF
   CASE nKind <= 3
      REPLACE qty WITH Rnd(100)
   CASE nKind <= 5
      REPLACE name WITH AName()
   CASE nKind = 6
      REPLACE day WITH {^2024-01-01} + Rnd(6)
   CASE nKind = 7
      REPLACE id WITH Rnd(40)
   CASE nKind = 8
      REPLACE note WITH IIF(Rnd(2) = 0, "", "n" + STR(Rnd(9), 1))
   CASE nKind = 9
      REPLACE qty WITH qty + 1
      REPLACE note WITH note
   OTHERWISE
      REPLACE name WITH AName()
      REPLACE qty WITH Rnd(100)
   ENDCASE
ENDPROC

PROCEDURE StepBack()
   LOCAL nAt
   nAt = RECNO()
   SKIP
   IF EOF()
      GO BOTTOM
   ELSE
      SKIP -1
   ENDIF
   IF RECNO() <> nAt
      nLost = nLost + 1
   ENDIF
ENDPROC

FUNCTION AName()
   RETURN GETWORDNUM("apple,Apple,PEAR,pear,fig,Figs,kiwi,plum,Plum x", Rnd(9) + 1, ",")
ENDFUNC

FUNCTION Walk()
   LOCAL cTags, cTag, i, s
   cTags = "nm,dk,big,nq,tw"
   s = ""
   FOR i = 1 TO 5
      cTag = GETWORDNUM(cTags, i, ",")
      SET ORDER TO (cTag)
      s = s + cTag + ":"
      SCAN
         s = s + " " + LTRIM(STR(RECNO()))
      ENDSCAN
      s = s + "; "
   ENDFOR
   SET ORDER TO
   RETURN s
ENDFUNC

FUNCTION Entries(cTag)
   LOCAL n
   n = 0
   SET ORDER TO (cTag)
   SCAN
      n = n + 1
   ENDSCAN
   SET ORDER TO
   RETURN n
ENDFUNC
