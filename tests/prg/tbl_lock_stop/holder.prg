* Locks both records, says so in the file "held", and keeps them until
* the file "release" appears.
USE pair SHARED
GO 1
? LOCK()
GO 2
? LOCK()
STRTOFILE("x", "held")
DO WHILE !FILE("release")
  SLEEP(5)
ENDDO
