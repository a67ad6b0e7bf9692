* __DEBUG_SET_TRACE_CALLBACK() runs a program function at every index node
* split of this thread: an append loop over an indexed table counts its
* splits, and an error the function raises ends the change that split.
PUBLIC nsplits
nsplits = 0
CREATE TABLE t (name C(100))
INDEX ON name TAG name
? __DEBUG_SET_TRACE_CALLBACK("countsplit", "")
FOR i = 1 TO 300
   APPEND BLANK
   REPLACE name WITH REPLICATE(STR(i * 7919 % 1003, 6), 16)
ENDFOR
? RECCOUNT()
? nsplits > 20
* The tag is whole: its first key is the smallest.
SET ORDER TO name
GO TOP
? LEFT(name, 12)
? __DEBUG_SET_TRACE_CALLBACK("failsplit", "")
TRY
   FOR i = 1 TO 300
      APPEND BLANK
      REPLACE name WITH "new " + STR(i, 6)
   ENDFOR
CATCH TO e
   ? e.ErrorNo, e.Message
ENDTRY
? "after"
USE

FUNCTION countsplit
nsplits = nsplits + 1
RETURN .T.

FUNCTION failsplit
ERROR "split refused"
