* A tour: a table with an index, a SEEK, a class and an error report.
CREATE CURSOR people (name C(12), city C(10), born D)
AddPerson("Ada", "London", {^1815-12-10})
AddPerson("Grace", "New York", {^1906-12-09})
AddPerson("Alan", "London", {^1912-06-23})
INDEX ON UPPER(name) TAG name

SEEK "GRACE"
? FOUND(), RECNO(), name, city

SCAN FOR city = "London"
   ? name, YEAR(born)
ENDSCAN

LOCAL greeter
greeter = CREATEOBJECT("Greeter", "Hello")
GO TOP
? greeter.Greet(people.name)

TRY
   ? Nickname()
CATCH TO oops
   ? "Caught", oops.ErrorNo, oops.Message
ENDTRY
? greeter.Greet(42)
? "not reached"

FUNCTION Nickname()
   RETURN people.nickname
ENDFUNC

PROCEDURE AddPerson(who, where, when)
   APPEND BLANK
   REPLACE name WITH who
   REPLACE city WITH where
   REPLACE born WITH when
ENDPROC

DEFINE CLASS Greeter AS Custom
   Word = ""
   PROCEDURE Init(word)
      This.Word = word
   ENDPROC
   FUNCTION Greet(who)
      RETURN This.Word + ", " + TRIM(who) + "!"
   ENDFUNC
ENDDEFINE
