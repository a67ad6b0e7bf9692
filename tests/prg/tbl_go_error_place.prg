* A record number that does not convert fails where the number is written,
* not where GO stands; the steps before it ran.
CREATE CURSOR ep_items (id I)
APPEND BLANK
APPEND BLANK
x = "2"
GO 2
? "at", RECNO()
GO   x
? "not reached"
