* The write of one case (UNDO_CASE) that the full disk refuses. "append":
* SHARED appends until one fails, printing "A <id>" for each that returned
* (the append writes every key: the change after it writes no key field);
* "change": SHARED changes of the name, a key, until one fails, printing
* "F <recno>" before each and "C <recno> <name>" after each that returned;
* "memo": a memo value far larger than the room left; "index": a table
* made, filled and indexed on an empty small disk; "ahead": a table made
* and filled there, and while it stays open a second one with a memo value
* of 600,000 bytes, which fits only in the room the first table's file
* holds ahead of its records. Then "caught <number>
* <message>" or "no error", and for "memo" "kept <length> <first letter>"
* of the value the record holds.
LOCAL cCase, k, j, e, cName
cCase = GETENV("UNDO_CASE")
TRY
  DO CASE
  CASE cCase == "append"
    USE t SHARED
    FOR k = 1 TO 100000
      APPEND BLANK
      REPLACE note WITH LTRIM(STR(k))
      UNLOCK
      ? "A", id
    ENDFOR
  CASE cCase == "change"
    USE t SHARED
    FOR k = 1 TO 100000
      GO k % 100 + 1
      ? "F", RECNO()
      * Names that share little: the index grows until its file cannot
      * (it reuses the blocks the changes free, so names like the first
      * ones would never fill the disk).
      cName = ""
      FOR j = 1 TO 5
        cName = cName + PADL(LTRIM(STR((k * j * 7919) % 99991)), 8, "0")
      ENDFOR
      REPLACE name WITH cName
      ? "C", RECNO(), ALLTRIM(name)
    ENDFOR
  CASE cCase == "memo"
    USE m EXCLUSIVE
    GO 1
    REPLACE notes WITH REPLICATE("x", 200000)
  CASE cCase == "index"
    CREATE TABLE t (id I, name C(40))
    FOR k = 1 TO 100
      APPEND BLANK
      REPLACE id WITH k
      REPLACE name WITH "record " + LTRIM(STR(k))
    ENDFOR
    INDEX ON name TAG name
    INDEX ON id TAG id
  CASE cCase == "ahead"
    CREATE TABLE t (id I)
    FOR k = 1 TO 100
      APPEND BLANK
      REPLACE id WITH k
    ENDFOR
    SELECT 0
    CREATE TABLE t2 (m M)
    APPEND BLANK
    REPLACE m WITH REPLICATE("x", 600000)
  ENDCASE
  ? "no error"
CATCH TO e
  ? "caught", e.ErrorNo, e.Message
ENDTRY
IF cCase == "memo"
  ? "kept", LEN(notes), LEFT(notes, 1)
ENDIF
