* Literal text in the SQL statement itself (not a bound parameter): Latin,
* Cyrillic, CJK and four-byte characters reach the table and the WHERE
* clause whole, a column alias keeps its letters as the field's name, and a
* driver's message quoting the statement shows them intact. The harness
* passes the SQLite ODBC driver's library file (a driver with only the
* narrow entry points), or a whole connection string (the case
* prg_pg_literal_text runs this program against PostgreSQL through
* psqlODBC, whose driver has the wide ones).
LPARAMETERS argc, argv
LOCAL h, i, n, e
IF "=" $ argv[2]
   h = SQLSTRINGCONNECT(argv[2])
ELSE
   h = SQLSTRINGCONNECT("Driver=" + argv[2] + ";Database=literal.db")
ENDIF
DIMENSION texts[5]
texts[1] = "Öztürk"
texts[2] = "жук"
texts[3] = "漢字"
texts[4] = "😀🎉"
texts[5] = "Zoë Жук 漢😀"
? SQLEXEC(h, "drop table if exists literal")
? SQLEXEC(h, "create table literal (id integer, d varchar(40))")
FOR i = 1 TO 5
   ?? SQLEXEC(h, "insert into literal values (" + LTRIM(STR(i)) + ", '" + texts[i] + "')")
ENDFOR
?
FOR i = 1 TO 5
   SQLEXEC(h, "select id, d, length(d) as n from literal where d = '" + texts[i] + "'", "found")
   ? RECCOUNT("found"), id, RTRIM(d) == texts[i], n, RTRIM(d)
ENDFOR
? SQLEXEC(h, "select d as größe from literal where id = 2")
n = AFIELDS(af)
? af[1, 1], RTRIM(EVALUATE(af[1, 1]))
? SQLEXEC(h, "select * from täble漢")
AERROR(e)
? e[1, 3]
