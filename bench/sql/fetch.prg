* Fetches ROWS generated rows of four columns into a cursor; prints the row
* count, the last row's key and the seconds the SQLEXEC took.
LPARAMETERS argc, argv
LOCAL h, rows, started, took
h = SQLSTRINGCONNECT(argv[2])
rows = INT(VAL(argv[3]))
started = SECONDS()
IF SQLEXEC(h, "select i, 'name ' || i as name, i * 1.5::float8 as amount, " + ;
      "date '2020-01-01' + mod(i, 1000) as day from generate_series(1, ?rows) i") < 0
   ? "failed"
   QUIT
ENDIF
took = SECONDS() - started
GO BOTTOM
? RECCOUNT(), i, took
SQLDISCONNECT(h)
