* SCAN FOR over every record of orders (windows-1252), counting the
* records that match: UPPER(name) = "NAME 77" when TARVOKIT_BENCH_FOR is
* "upper", else qty = 5. No record matches either (every name is "a
* customer name", every qty 7): the figure is the cost of the test.
LOCAL n
USE orders
n = 0
IF GETENV("TARVOKIT_BENCH_FOR") = "upper"
  SCAN FOR UPPER(name) = "NAME 77"
    n = n + 1
  ENDSCAN
ELSE
  SCAN FOR qty = 5
    n = n + 1
  ENDSCAN
ENDIF
? "found", n
