* One kind of write, chosen by WRITE_CASE, repeated until the file system
* refuses it. After each statement that returned it prints what it wrote:
* "A <id>" for an append, "W <recno> <k>" for a wide rewrite, "M <k>" for a
* memo, "I <k>" for a tag. It ends with "caught <number> <message>", or
* "no error" when every write went through.
LOCAL cCase, k, e, nRecs, cTag
cCase = GETENV("WRITE_CASE")
TRY
  DO CASE
  CASE cCase == "append_exclusive" OR cCase == "append_shared"
    IF cCase == "append_shared"
      USE t SHARED
    ELSE
      USE t EXCLUSIVE
    ENDIF
    FOR k = 1 TO 1000000
      APPEND BLANK
      REPLACE id WITH 100000 + k
      REPLACE name WITH "append " + LTRIM(STR(k))
      UNLOCK
      ? "A", id
    ENDFOR
  CASE cCase == "memo"
    USE t EXCLUSIVE
    GO 1
    FOR k = 1 TO 1000000
      REPLACE m WITH REPLICATE(CHR(65 + k % 26), 100000)
      ? "M", k
    ENDFOR
  CASE cCase == "wide"
    USE t EXCLUSIVE
    nRecs = RECCOUNT()
    FOR k = 1 TO 1000000
      GO (k - 1) % nRecs + 1
      REPLACE name WITH "wide rewrite number " + LTRIM(STR(k)) + " of record " + LTRIM(STR(RECNO()))
      ? "W", RECNO(), k
      APPEND BLANK
      REPLACE id WITH 100000 + k
      REPLACE name WITH "append " + LTRIM(STR(k))
      ? "A", id
    ENDFOR
  CASE cCase == "index"
    USE t EXCLUSIVE
    FOR k = 1 TO 1000
      cTag = "big" + LTRIM(STR(k))
      INDEX ON name + STR(id + k, 10) + REPLICATE("x", 100) TAG &cTag
      ? "I", k
    ENDFOR
  CASE cCase == "pack"
    USE t EXCLUSIVE
    SCAN
      IF id % 2 = 0
        DELETE
      ENDIF
    ENDSCAN
    PACK
  CASE cCase == "alter"
    USE t EXCLUSIVE
    ALTER TABLE t ADD COLUMN extra C(20)
  CASE cCase == "copyto"
    USE t
    COPY TO t2 WITH CDX
  CASE cCase == "create"
    CREATE TABLE nt (a C(10), note M)
    INDEX ON a TAG a
  ENDCASE
  ? "no error"
CATCH TO e
  ? "caught", e.ErrorNo, e.Message
ENDTRY
