* Failures of SQL pass-through: driver errors return -1 and leave the error
* row that AERROR() reads; misuse raises language errors that TRY catches.
LPARAMETERS argc, argv
LOCAL driver, h, e, key
driver = argv[2]
h = SQLSTRINGCONNECT("Driver=" + driver + ";Database=errors.db")
? "handle", h
? SQLEXEC(h, "select * from nosuch")
? AERROR(a)
? a[1,1]
? a[1,2]
? a[1,3]
? a[1,4], a[1,5], a[1,6], a[1,7]
? ERROR(), MESSAGE()
* A failed statement with a bound parameter keeps the driver's message too.
key = 1
? SQLEXEC(h, "select * from nosuch where x = ?key")
? AERROR(a), a[1,3], a[1,4]
* A failed connection: -1, handle 0 in the row, and the password it held
* appears nowhere.
? SQLSTRINGCONNECT("Driver=NoSuchDriver;PWD=hush1234")
? AERROR(a), a[1,1], a[1,4], a[1,6]
? "hush1234" $ a[1,2], "hush1234" $ a[1,3]
* The next good connection still works.
? SQLEXEC(h, "select 1 as one")
? one
TRY
   ? SQLEXEC(99, "select 1")
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
TRY
   ? SQLEXEC(h)
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
TRY
   ? SQLEXEC(h, "select ?nosuchvar")
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
TRY
   ? SQLEXEC(h, "select ?")
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
TRY
   ? SQLEXEC(h, "select 1" + CHR(0) + "; drop table x")
CATCH TO e
   ? e.ErrorNo
ENDTRY
TRY
   ? SQLSETPROP(h, "SHARED", .T.)
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
TRY
   ? SQLGETPROP(h, "NOSUCHPROP")
CATCH TO e
   ? e.ErrorNo
ENDTRY
* After all of that the handle still runs statements.
? SQLEXEC(h, "select 2 as two")
? two
? SQLDISCONNECT(h)
TRY
   ? SQLDISCONNECT(h)
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
