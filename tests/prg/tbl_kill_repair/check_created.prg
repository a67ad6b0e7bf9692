* After a kill of creator.prg: the table it makes opens for writing, whole.
* Prints "fresh <records> <name> <note>", or "fresh none" before the first
* table was made. A create killed inside its swap may have moved the former
* table aside and left its intent file: USE finishes (or undoes) that swap,
* so the table is opened then too.
IF !FILE("fresh.dbf") AND !FILE("fresh.dbf.swap")
  ? "fresh none"
  RETURN
ENDIF
USE fresh
? "fresh", RECCOUNT(), ALLTRIM(name), ALLTRIM(note)
USE
