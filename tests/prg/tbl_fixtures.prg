* Tables written by other programs, opened shared and read-only where they
* lie (other test programs read them at the same moment).
* The shell hands the script name and its arguments on in argv: the
* folder of the tables is the first argument.
LPARAMETERS argc, argv
LOCAL cDir
cDir = argv[2]
USE (cDir + "/t30-basic") SHARED NOUPDATE
? ALIAS(), RECCOUNT()
GO TOP
SCATTER TO row
? RECNO(), DELETED(), ALEN(row), row[1], row[6]
GO 2
SCATTER TO row
? RECNO(), row[1]
GO 3
? RECNO(), DELETED()
TRY
  APPEND BLANK
CATCH
  ? ERROR()
ENDTRY
USE (cDir + "/t30-memo.dbf") SHARED NOUPDATE ALIAS memo
SCATTER TO a MEMO
? ALIAS(), ALEN(a), a[2]
SCATTER MEMVAR
? TYPE("m.memo"), m.char
TRY
  USE (cDir + "/t31-autoinc") SHARED NOUPDATE
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
? ALIAS()
