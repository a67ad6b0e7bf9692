* Text columns below 255 characters come back as C or V fields of that many
* characters, holding mixed-script text whole under a UTF-8 locale; wider
* and long ones as memos. NULL and the empty text come back as such, and
* the result cursor is indexed and sought. The harness passes the SQLite
* ODBC driver's library file, or a whole connection string (the case
* prg_pg_wide_text runs this program against PostgreSQL through psqlODBC).
LPARAMETERS argc, argv
LOCAL h, unit, mixed, long, short, bug, n, i
IF "=" $ argv[2]
   h = SQLSTRINGCONNECT(argv[2])
ELSE
   h = SQLSTRINGCONNECT("Driver=" + argv[2] + ";Database=wide.db")
ENDIF
? SQLEXEC(h, "drop table if exists wide")
unit = "Zoë Жук 漢😀"
mixed = REPLICATE(unit, 10)
long = LEFT(REPLICATE(mixed, 3), 254)
short = LEFT(mixed, 80)
bug = "Жук"
? SQLEXEC(h, "create table wide (id integer, v100 varchar(100), v254 varchar(254), " + ;
      "c80 char(80), t text, v300 varchar(300))")
? SQLEXEC(h, "insert into wide values (1, ?mixed, ?long, ?short, ?mixed, ?long)")
? SQLEXEC(h, "insert into wide values (2, '', '', '', '', '')")
? SQLEXEC(h, "insert into wide values (3, NULL, NULL, NULL, NULL, NULL)")
? SQLEXEC(h, "insert into wide values (4, ?bug, ?bug, ?bug, ?bug, ?bug)")
? SQLEXEC(h, "select * from wide order by id", "wide")
n = AFIELDS(af)
FOR i = 1 TO n
   ?? af[i, 1], af[i, 2], af[i, 3], ""
ENDFOR
?
? v100 == mixed, v254 == long, c80 == short, t == mixed, v300 == long
SKIP
? LEN(RTRIM(v100)), LEN(RTRIM(v254)), EMPTY(c80), LEN(t), LEN(v300)
SKIP
? ISNULL(v100), ISNULL(v254), ISNULL(c80), ISNULL(t), ISNULL(v300)
SKIP
? RTRIM(v100), RTRIM(v254), RTRIM(c80), t, v300
INDEX ON LEFT(NVL(v100, ""), 20) TAG v100
SCAN
   ?? id
ENDSCAN
?
SEEK "Жук"
? FOUND(), id
SEEK LEFT(mixed, 12)
? FOUND(), id
* A tag on the whole varchar(100): keys that differ in the last of 100
* characters are told apart; NULL sorts first.
? SQLEXEC(h, "insert into wide (id, v100) values (5, ?short)")
short = LEFT(mixed, 99) + "!"
? SQLEXEC(h, "update wide set v100 = ?short where id = 5")
? SQLEXEC(h, "select id, v100 from wide order by id", "keyed")
INDEX ON v100 TAG v100
SCAN
   ?? id
ENDSCAN
?
SEEK mixed
? FOUND(), id
SEEK short
? FOUND(), id
SEEK LEFT(mixed, 99)
? FOUND(), id
? SQLDISCONNECT(h)
