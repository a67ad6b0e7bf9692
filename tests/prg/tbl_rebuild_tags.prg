* REINDEX, PACK, ZAP, ALTER TABLE and COPY TO on a table whose tags are
* expressions: each rebuild keeps every tag, and the tags keep working
* (seeks and appends) on the rebuilt table.
LOCAL i, aw, lcTag
CREATE TABLE words (w C(8), n I)
aw = "pear,Apple,fig,Plum,apricot,kiwi"
FOR i = 1 TO 6
  APPEND BLANK
  REPLACE w WITH GETWORDNUM(aw, i, ",")
  REPLACE n WITH i * 10
ENDFOR
INDEX ON UPPER(w) TAG uw
INDEX ON STR(n, 4) + w TAG nw DESCENDING
INDEX ON w TAG big FOR n > 30
ShowTags()
? "-- reindex"
REINDEX
ShowTags()
ShowOrder("uw")
ShowOrder("nw")
ShowOrder("big")
SET ORDER TO uw
SEEK "PLUM"
? FOUND(), n
? "-- append after reindex"
APPEND BLANK
REPLACE w WITH "banana"
REPLACE n WITH 70
ShowOrder("uw")
ShowOrder("big")
? "-- pack"
GO 1
DELETE
GO 5
DELETE
PACK
? RECCOUNT()
ShowOrder("uw")
ShowOrder("nw")
? "-- alter table"
ALTER TABLE words ADD COLUMN extra C(3)
ShowTags()
ShowOrder("uw")
ALTER TABLE words DROP COLUMN extra
ShowOrder("big")
? "-- copy to"
COPY TO words2 WITH CDX
USE words2
ShowTags()
ShowOrder("uw")
ShowOrder("nw")
USE words EXCLUSIVE
? "-- zap"
ZAP
? RECCOUNT()
ShowTags()
APPEND BLANK
REPLACE w WITH "cherry"
REPLACE n WITH 99
ShowOrder("uw")
ShowOrder("big")
USE

PROCEDURE ShowTags
  LOCAL aTags[1], nTags, k
  nTags = ATAGINFO(aTags)
  FOR k = 1 TO nTags
    ?? aTags[k, 1] + ":" + aTags[k, 3] + IIF(EMPTY(aTags[k, 4]), "", " FOR " + aTags[k, 4]) + " "
  ENDFOR
  ?
ENDPROC
PROCEDURE ShowOrder(cTag)
  SET ORDER TO (cTag)
  ?? cTag + ":"
  SCAN
    ?? " " + ALLTRIM(w)
  ENDSCAN
  ?
ENDPROC
