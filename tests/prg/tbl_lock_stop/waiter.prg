* Waits for the lock of record RECORD, which the holder keeps: the wait
* never ends by itself.
USE pair SHARED
GO VAL(GETENV("RECORD"))
STRTOFILE("x", "waiting" + GETENV("RECORD"))
? LOCK()
? "not reached"
