* After a kill of creator.prg: the table it makes opens for writing, whole.
* Prints "fresh <records> <name> <note>", or "fresh none" before the first
* table was made.
IF !FILE("fresh.dbf")
  ? "fresh none"
  RETURN
ENDIF
USE fresh
? "fresh", RECCOUNT(), ALLTRIM(name), ALLTRIM(note)
USE
