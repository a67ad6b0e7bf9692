* Runs ROWS parameterised inserts of one prepared statement, one row each;
* prints the rows the table then holds, the sum of their keys and the
* seconds the inserts took.
LPARAMETERS argc, argv
LOCAL h, rows, started, took, j, nm, amt, day
h = SQLSTRINGCONNECT(argv[2])
rows = INT(VAL(argv[3]))
SQLEXEC(h, "drop table if exists bench_insert_tarsh")
SQLEXEC(h, "create table bench_insert_tarsh (i integer, name varchar(40), amount float8, day date)")
SQLPREPARE(h, "insert into bench_insert_tarsh values (?j, ?nm, ?amt, ?day)")
started = SECONDS()
FOR j = 1 TO rows
   nm = "name " + LTRIM(STR(j))
   amt = j * 1.5
   day = {^2020-01-01} + j % 1000
   IF SQLEXEC(h) < 0
      ? "failed"
      QUIT
   ENDIF
ENDFOR
took = SECONDS() - started
SQLEXEC(h, "select count(*) as n, sum(i) as total from bench_insert_tarsh")
? n, total, took
SQLDISCONNECT(h)
