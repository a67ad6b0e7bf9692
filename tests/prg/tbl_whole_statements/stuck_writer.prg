* A writer that stops in the middle of a tag change: at its first node
* split (the index lock held, the change half written) it makes the file
* "inside" and waits there to be killed.
USE ws SHARED
__DEBUG_SET_TRACE_CALLBACK("stuck", "")
DO WHILE .T.
  APPEND BLANK
  REPLACE code WITH "c" + STR(id * 7919 % 100003, 8)
ENDDO

FUNCTION stuck
STRTOFILE("x", "inside")
DO WHILE .T.
  SLEEP(1000)
ENDDO
