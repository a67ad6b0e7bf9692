* A related-table report: SCAN over orders and a SEEK of each record's
* CUST into the cust table, reading its BALANCE through the alias.
LOCAL nTotal, nFound
USE orders EXCLUSIVE
USE cust IN 0 EXCLUSIVE
SELECT cust
SET ORDER TO id
SELECT orders
nTotal = 0
nFound = 0
SCAN
  SEEK orders.cust IN cust
  IF FOUND("cust")
    nFound = nFound + 1
    nTotal = nTotal + cust.balance
  ENDIF
ENDSCAN
? "found", nFound, "total", INT(nTotal)
