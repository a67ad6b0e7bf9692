* The query functions on tables written by other programs, opened
* shared and read-only where they lie (other test programs read them at the
* same moment).
* The shell hands the script name and its arguments on in argv: the
* folder of the tables is the first argument.
LPARAMETERS argc, argv
LOCAL cDir
cDir = argv[2]
LOCAL e, f, n
USE (cDir + "/t30-basic") SHARED NOUPDATE
? ALIAS(), RECCOUNT(), CPDBF(), DTOS(LUPDATE()), SELECT()
? "[" + ORDER() + "]", TAGNO(), FOUND(), DESCENDING()
* The first and the last live record.
GO TOP
? RECNO(), BOF(), EOF(), DELETED(), FIELD1, DTOS(FIELD2), FIELD4, FIELD5, FIELD6
GO 2
? RECNO(), DELETED(), FIELD1, DTOS(FIELD2), FIELD4, FIELD5, FIELD6
GO 3
? RECNO(), DELETED()
SKIP
? RECNO(), EOF()
* The structure: 18 columns a field.
n = AFIELDS(f)
? n, ALEN(f, 1), ALEN(f, 2)
FOR i = 1 TO n
  ? f[i, 1], f[i, 2], f[i, 3], f[i, 4], f[i, 5], f[i, 6], f[i, 12], f[i, 17], f[i, 18]
ENDFOR
? ATAGINFO(f), ALEN(f)
? CURSORGETPROP("AutoIncError")

USE (cDir + "/t30-currency") SHARED NOUPDATE
? ALIAS(), CPDBF(), RECCOUNT()

TRY
  USE (cDir + "/t31-autoinc") SHARED NOUPDATE
CATCH TO e
  ? e.ErrorNo, e.Message
ENDTRY
* The failed open leaves the area empty.
? "[" + ALIAS() + "]", USED(1)
