* FDATE() answers a date, or a datetime with kind 1, and the date works
* in date arithmetic; SYS(8999) reports the type tag of any value,
* .NULL. included, while the other SYS() numbers refuse .NULL..
STRTOFILE("x", "f.txt")
? VARTYPE(FDATE("f.txt")), VARTYPE(FDATE("f.txt", 1))
? (FDATE("f.txt") + 1) - FDATE("f.txt")
? FDATE("f.txt") = TTOD(FDATE("f.txt", 1))
? VARTYPE(USERHOMEDIR())
? SYS(8999, .NULL.), SYS(8999, 1.5), SYS(8999, "x")
TRY
   ? SYS(2007, .NULL.)
CATCH TO e
   ? e.ErrorNo
ENDTRY
