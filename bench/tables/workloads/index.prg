* INDEX ON of two tags over orders: the integer ID and the text CODE.
USE orders EXCLUSIVE
INDEX ON id TAG id
INDEX ON code TAG code
? "rows", RECCOUNT()
