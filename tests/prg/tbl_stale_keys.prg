* Tags whose key reads outside the record: a variable, a property, a field
* of another work area. Changing that value leaves the keys built before
* as they were (stale); a later change of a key field of such a record
* goes on, its stale entry found by record number and replaced by the key
* built now. After each change the tag is walked (record and key of each
* entry), then the change of a record whose entry is not stale, and a
* DELETE of a stale one, which keeps its entry as it is. SEEK tests the
* record it lands on against its key built now: a record whose entry is
* stale is found by neither key until REINDEX.
PUBLIC pv, oCfg
LOCAL k
CREATE TABLE other (code C(2))
APPEND BLANK
REPLACE code WITH "o1"
CREATE TABLE t (name C(4))
FOR k = 1 TO 3
  APPEND BLANK
  REPLACE name WITH "n" + LTRIM(STR(k))
ENDFOR
pv = "p1"
oCfg = CREATEOBJECT("Empty")
ADDPROPERTY(oCfg, "suffix", "s1")
INDEX ON name + pv TAG var
INDEX ON name + oCfg.suffix TAG prop
INDEX ON name + other.code TAG area
pv = "p2"
oCfg.suffix = "s2"
SELECT other
REPLACE code WITH "o2"
SELECT t
GO 2
REPLACE name WITH "n9"
Walk("after the change of record 2")
GO 3
REPLACE name WITH "n8"
GO 2
REPLACE name WITH "n7"
Walk("after changes of record 3 and again of record 2")
GO 1
DELETE
Walk("after DELETE of record 1")
Seeks()
REINDEX
Walk("after REINDEX")
Seeks()

PROCEDURE Walk(cWhen)
  LOCAL k, cTag, cLine
  ? cWhen
  FOR k = 1 TO 3
    cTag = GETWORDNUM("var prop area", k)
    SET ORDER TO (cTag)
    cLine = "  " + cTag + ":"
    SCAN
      cLine = cLine + " " + LTRIM(STR(RECNO())) + "=" + __GET_KEY()
    ENDSCAN
    ? cLine
  ENDFOR
  SET ORDER TO
ENDPROC

PROCEDURE Seeks
  LOCAL k, cKey
  SET ORDER TO var
  FOR k = 1 TO 3
    cKey = GETWORDNUM("n7  p2,n1  p1,n1  p2", k, ",")
    SEEK cKey
    ? "  seek " + cKey + ":", FOUND(), RECNO()
  ENDFOR
  SET ORDER TO
ENDPROC
