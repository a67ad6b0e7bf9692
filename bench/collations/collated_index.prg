* INDEX ON UPPER(name) under one collation over a cursor of generated
* names, then a SEEK of a key prefix for every tenth record.
* usage: tarsh collated_index.prg COLLATION RECORDS latin|mixed
* Prints the records found, the seconds of INDEX ON and of the seeks.
LPARAMETERS argc, argv
LOCAL coll, n, stem, i, t, made, found
coll = argv[2]
n = VAL(argv[3])
stem = IIF(argv[4] == "mixed", "Жук 漢字😀 ", "Zoë Öztürk ")
CREATE CURSOR names (name C(30))
FOR i = 1 TO n
   APPEND BLANK
   REPLACE name WITH stem + STR(MOD(i * 7919, n), 7) + " Ärger"
ENDFOR
t = SECONDS()
INDEX ON UPPER(name) TAG name COLLATE coll
made = SECONDS() - t
t = SECONDS()
found = 0
FOR i = 1 TO n STEP 10
   SEEK UPPER(stem + STR(i, 7))
   IF FOUND()
      found = found + 1
   ENDIF
ENDFOR
? found, made, SECONDS() - t
