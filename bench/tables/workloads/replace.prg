* REPLACE of one field over every record of orders, in record order.
USE orders EXCLUSIVE
SCAN
  REPLACE qty WITH qty + 1
ENDSCAN
? "rows", RECCOUNT()
