* The end of file of a table whose records an append has just counted:
* every move that reaches it stands at RECCOUNT() + 1 with EOF() true,
* however the table is open and in whatever order. A table opened alone
* grows its file ahead of its records, so the bytes past the last record
* are there to be misread as records.
LOCAL aMode[2], i, j, cMode, cName
aMode[1] = "EXCLUSIVE"
aMode[2] = "SHARED"
FOR i = 1 TO 2
   FOR j = 1 TO 2
      cMode = aMode[i]
      cName = "p" + TRANSFORM(i) + TRANSFORM(j)
      CREATE TABLE (cName) (id I)
      INDEX ON id TAG id
      USE
      USE (cName) &cMode
      IF j = 2
         SET ORDER TO id
      ENDIF
      ? "--", cMode, ORDER()
      Walk()
      USE
   ENDFOR
ENDFOR
* The writes at both ends store nothing, and the record shown stays the
* one stored: the first record at the beginning of file, the blank record
* at the end.
USE p12 EXCLUSIVE
GO TOP
SKIP -1
? "bof", BOF(), RECNO()
NotStored("REPLACE id WITH 100")
NotStored("DELETE")
GO BOTTOM
GO TOP
? "first record", id, DELETED()
GO BOTTOM
SKIP
NotStored("REPLACE id WITH 7")
NotStored("p12.id = 7")
NotStored("DELETE")
NotStored("GATHER FROM aSix")
? "at eof", id, DELETED(), RECNO(), RECCOUNT()

PROCEDURE Walk()
   LOCAL i, n
   APPEND BLANK
   REPLACE id WITH 1
   SKIP
   Show("skip past 1 of 1")
   FOR i = 2 TO 4
      APPEND BLANK
      REPLACE id WITH i
      SKIP
      Show("skip past " + TRANSFORM(i) + " of " + TRANSFORM(RECCOUNT()))
   ENDFOR
   NotStored("REPLACE id WITH 7")
   GO BOTTOM
   SKIP
   Show("go bottom, skip")
   SKIP -1
   ? "skip -1 from eof", RECNO(), id
   GO TOP
   LOCATE FOR id = 99
   Show("locate")
   GO TOP
   LOCATE FOR id > 2
   CONTINUE
   CONTINUE
   Show("continue")
   n = 0
   SCAN
      n = n + 1
      IF n > 10
         EXIT
      ENDIF
   ENDSCAN
   ? "scan", n
   Show("after scan")
   n = 0
   GO TOP
   DO WHILE !EOF() AND n < 10
      n = n + 1
      SKIP
   ENDDO
   ? "do while", n
   Show("after do while")
   IF !EMPTY(ORDER())
      SEEK 99
      Show("seek")
   ENDIF
   TRY
      GO RECCOUNT() + 1
   CATCH TO e
      ? "go past the count", e.ErrorNo
   ENDTRY
ENDPROC

PROCEDURE Show(cWhat)
   ? cWhat, RECNO(), EOF(), RECCOUNT(), RECNO() = RECCOUNT() + 1
ENDPROC

PROCEDURE NotStored(cStatement)
   LOCAL aSix[1]
   aSix[1] = 6
   TRY
      &cStatement
      ? cStatement, "shows", id, DELETED()
   CATCH TO e
      ? cStatement, "error", e.ErrorNo
   ENDTRY
ENDPROC
