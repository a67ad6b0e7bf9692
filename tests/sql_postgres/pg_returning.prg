* Statements that return rows after changing none: an UPDATE or DELETE ...
* RETURNING that matches no row gives a cursor of its columns with no
* records, as a SELECT or INSERT ... RETURNING of no rows does, although the
* driver answers it with SQL_NO_DATA. One that matches rows gives them.
LPARAMETERS argc, argv
LOCAL h, n, info, a
DIMENSION info[1]
h = SQLSTRINGCONNECT(argv[2])
? "handle", h
? SQLEXEC(h, "drop table if exists pr_slot")
? SQLEXEC(h, "create table pr_slot (id integer primary key, state text)")
? SQLEXEC(h, "insert into pr_slot values (1, 'a'), (2, 'b')")
n = 99
? SQLEXEC(h, "update pr_slot set state = 'x' where id = ?n returning id, state", "upd", info)
? USED("upd"), RECCOUNT("upd"), AFIELDS(a, "upd"), a[1,1], a[1,2], a[2,1], a[2,2]
? info[1,1], info[1,2]
? SQLEXEC(h, "delete from pr_slot where id = ?n returning id", "del")
? USED("del"), RECCOUNT("del"), AFIELDS(a, "del"), a[1,1]
* Through a prepared statement, run twice: no row, then one.
? SQLPREPARE(h, "update pr_slot set state = state || '!' where id = ?n returning id, state")
? SQLEXEC(h), RECCOUNT("sqlresult"), AFIELDS(a, "sqlresult")
n = 2
? SQLEXEC(h), RECCOUNT("sqlresult"), sqlresult.id, sqlresult.state
* Nothing ran twice: the statements matching no row changed nothing.
? SQLEXEC(h, "select id, state from pr_slot order by id", "rows"), RECCOUNT("rows")
SCAN
   ? rows.id, rows.state
ENDSCAN
* Matching rows, and statements returning nothing, as before.
n = 1
? SQLEXEC(h, "update pr_slot set state = 'y' where id = ?n returning id, state", "upd")
? RECCOUNT("upd"), upd.id, upd.state
? SQLEXEC(h, "update pr_slot set state = 'z' where id = 99", "none", info)
? USED("none"), info[1,1], info[1,2]
? SQLDISCONNECT(h)
