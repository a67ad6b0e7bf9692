* Failures against a PostgreSQL server: a failed statement returns -1 and
* leaves the server's message as the 1526 error row; the connection still
* works afterwards. A connection the server ends fails the same way.
LPARAMETERS argc, argv
LOCAL h, watcher, pid, e, key, a
h = SQLSTRINGCONNECT(argv[2])
? "handle", h
? SQLEXEC(h, "select * from pe_nosuch")
? AERROR(a), a[1,1]
? a[1,2]
? a[1,4], a[1,5], a[1,6], ISNULL(a[1,7])
* With a bound parameter, and from a prepared statement.
key = 0
? SQLEXEC(h, "select 1 / ?key::int as q")
? AERROR(a), a[1,3], a[1,4]
? SQLPREPARE(h, "select 10 / ?key::int as q")
? SQLEXEC(h)
? AERROR(a), a[1,4]
key = 5
? SQLEXEC(h), q
* A constraint the server checks.
? SQLEXEC(h, "drop table if exists pe_unique")
? SQLEXEC(h, "create table pe_unique (k integer primary key)")
? SQLEXEC(h, "insert into pe_unique values (?key)")
? SQLEXEC(h, "insert into pe_unique values (?key)")
? AERROR(a), a[1,4]
? "pe_unique_pkey" $ a[1,3]
* Values the engine cannot send or store: an object parameter and a column
* type without a field type (uuid).
TRY
   e = CREATEOBJECT("Empty")
   ? SQLEXEC(h, "select ?e as x")
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
TRY
   ? SQLEXEC(h, "select '00000000-0000-0000-0000-000000000001'::uuid as u")
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
* The result that raised is dropped: the handle takes the next statement,
* also when the error came from SQLMORERESULTS.
? SQLEXEC(h, "select 'still' as s")
? s
? SQLSETPROP(h, "BATCHMODE", .F.)
? SQLEXEC(h, "select 1 as one; select gen_random_uuid() as u; select 3 as three")
TRY
   ? SQLMORERESULTS(h)
CATCH TO e
   ? e.ErrorNo
ENDTRY
? SQLEXEC(h, "select 'again' as s")
? s
? SQLSETPROP(h, "BATCHMODE", .T.)
* A failed connect: no handle, the server's refusal in the row.
? SQLSTRINGCONNECT(STRTRAN(argv[2], "Database=postgres", "Database=pe_nosuchdb"))
? AERROR(a), a[1,1], a[1,6]
? 'database "pe_nosuchdb" does not exist' $ a[1,3]
* The server ends this connection's session, as it does to every session
* when it stops: the next statement fails with a communication error.
watcher = SQLSTRINGCONNECT(argv[2])
? SQLEXEC(h, "select pg_backend_pid() as pid")
? SQLEXEC(watcher, "select pg_terminate_backend(?pid) as ended")
? ended
? SQLEXEC(h, "select 1 as one")
? AERROR(a), a[1,1], a[1,4], a[1,6]
? a[1,3]
? SQLEXEC(h, "select 1 as one")
? AERROR(a), a[1,1], a[1,4]
? a[1,3]
* The other connection is untouched.
? SQLEXEC(watcher, "select 'watching' as s")
? s
? SQLDISCONNECT(h), SQLDISCONNECT(watcher)
