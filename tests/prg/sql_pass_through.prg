* SQL pass-through against the SQLite ODBC driver, whose library file the
* harness passes as the first argument: connect by connection string, run
* statements with "?" parameters, read the result cursors, disconnect.
LPARAMETERS argc, argv
LOCAL driver, h, h2, key, nm, when, info, ids, f, j
driver = argv[2]
h = SQLSTRINGCONNECT("Driver=" + driver + ";Database=pass.db")
? "handle", h
* A result cursor becomes the current work area, named sqlresult.
? SQLEXEC(h, "select 'a?b' as x, 2 as n")
? x, n
? SQLEXEC(h, "create table people (id integer not null, name varchar(10), born date)")
? SQLEXEC(h, "insert into people values (1, 'Ann', '1990-04-05')")
* Parameters are bound values: quotes in them stay text.
nm = "O'Brien"
when = {^2001-02-03}
? SQLEXEC(h, "insert into people values (2, ?nm, ?when)")
? SQLEXEC(h, "insert into people (id, name) values (3, NULL)")
key = 2
? SQLEXEC(h, "select name, born from people where id = ?key", "second")
? ALLTRIM(name), DTOS(born)
? ALIAS(), RECCOUNT()
? SQLEXEC(h, "select name from people where id = 3")
? ISNULL(name)
key = 1
? SQLEXEC(h, "select name from people where id = ?key")
? ALLTRIM(name)
* The info array of a change: the cursor name (none) and the row count.
DIMENSION info[1]
? SQLEXEC(h, "update people set name = 'X' where id > 1", "", info)
? info[1,2]
? SQLEXEC(h, "delete from people where id = 99", "", info)
? info[1,2]
* Every row of a result, walked in order.
? SQLEXEC(h, "select id from people order by id desc")
? ALIAS(), RECCOUNT()
ids = ""
DO WHILE !EOF()
   ids = ids + ALLTRIM(STR(id)) + " "
   SKIP
ENDDO
? ALLTRIM(ids)
* Column types: INTEGER, REAL, VARCHAR(10), TEXT and DATE become fields
* of the types I, B, C(10), M and D.
? SQLEXEC(h, "create table kinds (i integer, r real, v varchar(10), t text, d date)")
? SQLEXEC(h, "insert into kinds values (1, 2.5, 'vv', 'tt', '2020-01-02')")
? SQLEXEC(h, "select * from kinds", "kinds")
? AFIELDS(f)
FOR j = 1 TO ALEN(f, 1)
   ? f[j, 1], f[j, 2], f[j, 3]
ENDFOR
? i, r, ALLTRIM(v), t, DTOS(d)
* A prepared statement runs again with the parameter's new value.
key = 1
? SQLPREPARE(h, "select id * 10 as v from people where id = ?key")
? SQLEXEC(h)
? v
key = 2
? SQLEXEC(h)
? v
* A second connection numbers on; handles list in order.
h2 = SQLSTRINGCONNECT("Driver=" + driver + ";Database=pass.db")
? "second handle", h2
DIMENSION hs[1]
? ASQLHANDLES(hs), hs[1], hs[2]
? SQLEXEC(h2, "select count(*) as c from people")
? c
? SQLDISCONNECT(h), SQLDISCONNECT(h2)
? ASQLHANDLES(hs)
