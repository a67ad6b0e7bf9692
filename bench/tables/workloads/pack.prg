* Delete half of orders (the even IDs) and PACK, which rebuilds its tags.
USE orders EXCLUSIVE
SCAN FOR id % 2 = 0
  DELETE
ENDSCAN
PACK
? "rows", RECCOUNT()
