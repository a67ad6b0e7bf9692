* Two connections to one PostgreSQL server at once: each is a session of its
* own (its transaction and temporary tables), while what one commits the
* other sees; a second statement handle on a connection shares its session.
LPARAMETERS argc, argv
LOCAL h1, h2, h3, hs, key, pid1, tries
h1 = SQLSTRINGCONNECT(argv[2])
h2 = SQLSTRINGCONNECT(argv[2])
? "handles", h1, h2
? SQLEXEC(h1, "select pg_backend_pid() as p")
pid1 = p
? SQLEXEC(h2, "select pg_backend_pid() as p")
? pid1 <> p
? SQLEXEC(h1, "drop table if exists pc_shared")
? SQLEXEC(h1, "create table pc_shared (k integer, v text)")
* A change in an open transaction on one connection stays unseen by the
* other until it commits.
? SQLEXEC(h1, "begin")
key = 1
? SQLEXEC(h1, "insert into pc_shared values (?key, 'one')")
? SQLEXEC(h2, "select count(*) as n from pc_shared")
? VAL(n)
? SQLEXEC(h1, "commit")
? SQLEXEC(h2, "select count(*) as n from pc_shared")
? VAL(n)
* A temporary table belongs to its session: another statement handle on the
* same connection sees it, the other connection does not.
? SQLEXEC(h1, "create temp table pc_mine (x integer)")
h3 = SQLCONNECT(h1)
? "third", h3
? SQLEXEC(h3, "insert into pc_mine values (7)")
? SQLEXEC(h1, "select x from pc_mine")
? x
? SQLEXEC(h2, "select x from pc_mine")
? AERROR(a), a[1,4]
DIMENSION hs[1]
? ASQLHANDLES(hs), ASQLHANDLES(hs, h1), hs[1], hs[2]
* Cursors of both connections are open side by side.
? SQLEXEC(h1, "select v from pc_shared", "first")
? SQLEXEC(h2, "select k from pc_shared", "second")
SELECT first
? ALIAS(), ALLTRIM(v)
SELECT second
? ALIAS(), k
* Closing the first connection's handles leaves the second working.
? SQLDISCONNECT(h1), SQLDISCONNECT(h3)
* Its server process ends soon after (waiting at most five seconds).
FOR tries = 1 TO 50
   SQLEXEC(h2, "select count(*) as n from pg_stat_activity where pid = ?pid1")
   IF VAL(n) = 0
      EXIT
   ENDIF
   SLEEP(100)
ENDFOR
? "ended", VAL(n) = 0
? SQLEXEC(h2, "drop table pc_shared")
? SQLDISCONNECT(h2), ASQLHANDLES(hs)
