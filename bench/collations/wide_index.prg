* INDEX ON name over a cursor of C(100) names mixing scripts (Latin,
* Cyrillic, Greek, Arabic, CJK, an emoji), under one collation.
* usage: tarsh wide_index.prg COLLATION RECORDS index|fill
* With "fill" the cursor is filled and no tag is made (a callgrind count
* of it, taken from one with "index", leaves the tag's own instructions).
* Prints the records, the seconds of INDEX ON, and with "index" the first
* and last names in the tag's order.
LPARAMETERS argc, argv
LOCAL coll, n, i, t, made, first
LOCAL ARRAY given[8], family[7]
coll = argv[2]
n = VAL(argv[3])
given[1] = "Жанна"
given[2] = "Zoë"
given[3] = "漢字"
given[4] = "Αλέξης"
given[5] = "Øystein"
given[6] = "محمد"
given[7] = "Émile😀"
given[8] = "Ярослав"
family[1] = "Öztürk"
family[2] = "Соколова"
family[3] = "李"
family[4] = "Παπαδόπουλος"
family[5] = "Smith"
family[6] = "حداد"
family[7] = "Ærø"
CREATE CURSOR names (name C(100))
FOR i = 1 TO n
   APPEND BLANK
   REPLACE name WITH given[1 + MOD(i * 7919, 8)] + " " + family[1 + MOD(i * 31, 7)] + " " + ;
      LTRIM(STR(MOD(i * 104729, n)))
ENDFOR
IF argv[4] == "index"
   t = SECONDS()
   INDEX ON name TAG name COLLATE coll
   made = SECONDS() - t
   GO TOP
   first = TRIM(name)
   GO BOTTOM
   ? RECCOUNT(), made, first, TRIM(name)
ELSE
   ? RECCOUNT(), 0
ENDIF
