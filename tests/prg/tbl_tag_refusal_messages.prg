* A refused tag says why: a name the table's index already holds, and a
* collation the table cannot take, named with what serves instead. A UTF-8
* table on disk keeps only MACHINE, as other programs order its keys by
* bytes; so INDEX ON there and COPY TO ... WITH CDX of a UTF-8 cursor with
* a language-collated tag are refused, and the copy leaves no files. Run
* under LANG=C and again under LANG=C.UTF-8 (utf8_locale/).
LOCAL tags
CREATE CURSOR named CODEPAGE=65001 (id I, name C(10))
APPEND BLANK
REPLACE id WITH 1
REPLACE name WITH "Жук"
INDEX ON name TAG name
Try("INDEX ON UPPER(name) TAG NAME")
Try("INDEX ON id TAG Name")
? ATAGINFO(tags), tags[1, 1], tags[1, 3]
INDEX ON name TAG general COLLATE "GENERAL"
Try("COPY TO copied WITH CDX")
? FILE("copied.dbf"), FILE("copied.cdx")
COPY TO copied
? FILE("copied.dbf"), FILE("copied.cdx")
CREATE TABLE disk CODEPAGE=65001 (name C(10))
Try([INDEX ON name TAG german COLLATE "GERMAN"])
USE
CREATE CURSOR western CODEPAGE=1252 (name C(10))
Try([INDEX ON name TAG dutch COLLATE "DUTCH"])
Try([INDEX ON name TAG klingon COLLATE "KLINGON"])
? ATAGINFO(tags)

PROCEDURE Try(statement)
   TRY
      &statement
      ? "done:", statement
   CATCH TO e
      ? e.ErrorNo, e.Message
   ENDTRY
ENDPROC
