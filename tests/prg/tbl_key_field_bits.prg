* A tag on one field follows the field's null bit as well as its bytes: a
* REPLACE that only sets or clears the null bit moves the record's entry
* (null keys come before every other); a REPLACE of another field leaves
* the tags as they were.
CREATE TABLE t (n I NULL, c C(4) NULL, other C(4))
INDEX ON n TAG n
INDEX ON c TAG c
APPEND BLANK
REPLACE n WITH -5
REPLACE c WITH "    "
APPEND BLANK
REPLACE n WITH 0
REPLACE c WITH "ZZZZ"
Walk("both set")
GO 2
REPLACE n WITH NULL
Walk("n null")
GO 2
REPLACE c WITH NULL
Walk("c null")
GO 2
REPLACE other WITH "x"
Walk("other changed")
GO 2
REPLACE n WITH 0
REPLACE c WITH "ZZZZ"
Walk("both set again")
USE
USE t EXCLUSIVE
Walk("reopened")

PROCEDURE Walk(label)
   LOCAL order
   order = ""
   SET ORDER TO n
   SCAN
      order = order + " " + LTRIM(STR(RECNO())) + IIF(ISNULL(n), "(null)", "")
   ENDSCAN
   order = order + " |"
   SET ORDER TO c
   SCAN
      order = order + " " + LTRIM(STR(RECNO())) + IIF(ISNULL(c), "(null)", "")
   ENDSCAN
   SET ORDER TO
   ? label + ":" + order
ENDPROC
