* SQL pass-through against a PostgreSQL server through psqlODBC: "?"
* parameters of every type of value, the cursors of results with the column
* types mapped to field types, prepared statements, several result sets and
* the info array. The harness passes the connection string.
LPARAMETERS argc, argv
LOCAL h, f, j, info, txt, day, moment, money, big, nothing, yes, real, small, raw, huge, ;
   most_money
h = SQLSTRINGCONNECT(argv[2])
? "handle", h
? SQLEXEC(h, "drop table if exists pt_values")
? SQLEXEC(h, "create table pt_values (id serial primary key, txt text, " + ;
      "day date, moment timestamp, money numeric(12,4), big bigint, nothing integer, " + ;
      "yes boolean, real float8, small integer, raw bytea)")

* Values of every type go in as bound parameters and come back unchanged.
* Quotes and characters beyond ASCII stay text.
txt = "O'Brien; --ü€ " + CHR(34) + "x" + CHR(34)
day = {^2001-02-03}
moment = {^2001-02-03 04:05:06}
money = -$0.5
big = 5000000000
nothing = .NULL.
yes = .T.
real = 2.5
small = -7
raw = CREATEBINARY("a" + CHR(0) + "b")
? SQLEXEC(h, "insert into pt_values (txt, day, moment, money, big, nothing, yes, real, " + ;
      "small, raw) values (?txt, ?day, ?moment, ?money, ?big, ?nothing, ?yes, ?real, " + ;
      "?small, ?raw)")
* The server compares what it stored with its own constants.
? SQLEXEC(h, "select txt = 'O''Brien; --ü€ " + CHR(34) + "x" + CHR(34) + "' as t, " + ;
      "length(txt) as n, day = date '2001-02-03' as d, " + ;
      "moment = timestamp '2001-02-03 04:05:06' as m, money = -0.5 as y, " + ;
      "big = 5000000000 as b, nothing is null as z, yes as l, real = 2.5 as r, " + ;
      "small = -7 as s, raw = '\x610062'::bytea as w from pt_values")
? t, n, d, m, y, b, z, l, r, s, w
* Empty dates and datetimes are sent as NULL; so is .NULL. of any use.
* (Here, before a cursor with fields named day and moment is current: a
* field of the current work area hides a variable of its name.)
day = {}
moment = DTOT({})
? SQLEXEC(h, "select ?day is null as a, ?moment is null as b, ?nothing::text is null as c")
? a, b, c
* And the engine reads them back as the values it sent.
? SQLEXEC(h, "select txt, day, moment, money, big, nothing, yes, real, small, raw " + ;
      "from pt_values")
? txt == "O'Brien; --ü€ " + CHR(34) + "x" + CHR(34), DTOS(day), TTOC(moment, 1), money, big
? ISNULL(nothing), yes, real, small, raw == CREATEBINARY("a" + CHR(0) + "b"), LEN(raw)
* Integers past 32 bits both ways, and currency at its limits.
huge = -9007199254740993
most_money = $922337203685477.5807
? SQLEXEC(h, "select ?huge::bigint - 1 as below, ?most_money::numeric(19,4) as most")
? below, most

* Column types become field types.
? SQLEXEC(h, "select 1::int2 as i2, 2::int4 as i4, 5000000000::int8 as i8, " + ;
      "1.25::numeric(10,2) as n10, 3.5::numeric(20,2) as n20, 2.5::float4 as f4, " + ;
      "2.5::float8 as f8, 'ab'::char(5) as c5, 'vv'::varchar(10) as v10, " + ;
      "'long'::varchar(300) as v300, 'tt'::text as tx, '\x0102'::bytea as by, " + ;
      "date '2020-01-02' as dd, timestamp '2020-01-02 03:04:05' as ts, " + ;
      "time '03:04:05' as tm, true as bo", "kinds")
? ALIAS(), AFIELDS(f)
FOR j = 1 TO ALEN(f, 1)
   ? f[j, 1], f[j, 2], f[j, 3], f[j, 4], f[j, 5]
ENDFOR
? i2, i4, i8, n10, n20, f4, f8
? c5 + "|", v10 + "|", v300, tx, by == CREATEBINARY(CHR(1) + CHR(2)), DTOS(dd), TTOC(ts, 1), tm, bo
* NULL in every kind of column.
? SQLEXEC(h, "select null::int4 as a, null::text as b, null::date as c, null::bool as d, " + ;
      "null::numeric(10,2) as e")
? ISNULL(a), ISNULL(b), ISNULL(c), ISNULL(d), ISNULL(e)

* Rows of a result, walked in order, with a parameter in the WHERE clause.
small = 3
? SQLEXEC(h, "select g as id, 'row ' || g as name from generate_series(1, 5) g " + ;
      "where g >= ?small order by g desc")
? ALIAS(), RECCOUNT()
SCAN
   ?? id, ALLTRIM(name) + ";"
ENDSCAN
?

* A prepared statement runs twice, each time with the parameter's value of
* that moment.
? SQLPREPARE(h, "select count(*) as c, max(id) as top from pt_values where small = ?small")
small = -7
? SQLEXEC(h), VAL(c), top
small = 99
? SQLEXEC(h), VAL(c), top
* A prepared insert twice: two rows.
txt = "first"
? SQLPREPARE(h, "insert into pt_values (txt) values (?txt)")
? SQLEXEC(h)
txt = "second"
? SQLEXEC(h)
? SQLEXEC(h, "select string_agg(txt, ',' order by id) as all_text from pt_values where id > 1")
? all_text

* Several result sets: with BATCHMODE on, one cursor each.
DIMENSION info[1]
? SQLEXEC(h, "select 1 as one; update pt_values set small = 5 where id > 1; " + ;
      "select 2 as two, 3 as three", "multi", info)
? ALEN(info, 1), info[1,1], info[1,2], info[2,1], info[2,2], info[3,1], info[3,2]
? USED("multi"), USED("multi2")
SELECT multi
? one
SELECT multi2
? two, three
* BATCHMODE off: one cursor now, the next on each SQLMORERESULTS.
? SQLSETPROP(h, "BATCHMODE", .F.), SQLGETPROP(h, "BATCHMODE")
? SQLEXEC(h, "select 10 as a; select 20 as a; select 30 as a")
? a
? SQLMORERESULTS(h), a
? SQLMORERESULTS(h), a
? SQLMORERESULTS(h)
? SQLDISCONNECT(h)
