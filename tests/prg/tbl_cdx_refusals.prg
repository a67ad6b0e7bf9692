* Writes that a compound index refuses leave its file byte for byte as it
* was: a file with a stray byte past its last block (a new block would not
* start on a block boundary), a file cut inside a block, and a tag that
* fails to build on a sound file.
CREATE TABLE t (k C(10), n I, d C(1))
FOR i = 1 TO 300
  APPEND BLANK
  REPLACE k WITH PADL(LTRIM(STR(i)), 10, "0")
  REPLACE n WITH i
  REPLACE d WITH "x"
ENDFOR
INDEX ON k TAG k
USE
sound = FILETOSTR("t.cdx")
? LEN(sound) % 512

* A stray byte at the end: reads go on, writes that change a tag are
* refused with 2066 before anything is written, others are not.
STRTOFILE("x", "t.cdx", 1)
before = FILETOSTR("t.cdx")
USE t EXCLUSIVE
SET ORDER TO TAG k
SEEK "0000000150"
? FOUND(), n
TRY
  APPEND BLANK
  ? "appended"
CATCH TO e
  ? "append", e.ErrorNo
ENDTRY
? RECCOUNT()
GO 7
TRY
  REPLACE k WITH "zz"
  ? "replaced"
CATCH TO e
  ? "replace k", e.ErrorNo
ENDTRY
REPLACE n WITH 700
TRY
  INDEX ON n TAG n
  ? "indexed"
CATCH TO e
  ? "index on", e.ErrorNo
ENDTRY
USE
? FILETOSTR("t.cdx") == before
USE t
? RECCOUNT(), n
GO 7
? k, n
USE

* Cut inside a block: the refused INDEX ON changes nothing either.
STRTOFILE(LEFT(sound, 3856), "t.cdx")
before = FILETOSTR("t.cdx")
USE t EXCLUSIVE
TRY
  INDEX ON n TAG n
  ? "indexed"
CATCH TO e
  ? "index on", e.ErrorNo
ENDTRY
USE
? FILETOSTR("t.cdx") == before

* A sound file: a candidate tag over equal keys fails to build, and the
* file keeps its bytes, the change count too.
STRTOFILE(sound, "t.cdx")
USE t EXCLUSIVE
TRY
  INDEX ON d TAG d CANDIDATE
  ? "indexed"
CATCH TO e
  ? "index on", e.ErrorNo
ENDTRY
USE
? FILETOSTR("t.cdx") == sound
USE t EXCLUSIVE
SET ORDER TO TAG k
GO BOTTOM
? k
USE
