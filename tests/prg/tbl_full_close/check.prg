* Every record is there, both tags walk all of them in order, and a write
* works.
USE t EXCLUSIVE
? RECCOUNT()
SET ORDER TO TAG k
prev = ""
count = 0
inorder = .T.
SCAN
  inorder = inorder .AND. (count = 0 .OR. k > prev)
  prev = k
  count = count + 1
ENDSCAN
? "k", count, inorder
SET ORDER TO TAG n
prev = 0
count = 0
inorder = .T.
SCAN
  inorder = inorder .AND. (count = 0 .OR. n > prev)
  prev = n
  count = count + 1
ENDSCAN
? "n", count, inorder
APPEND BLANK
REPLACE k WITH "zz"
REPLACE n WITH 5000
SET ORDER TO TAG k
GO BOTTOM
? k, n
USE
