* Names written with "\" between folders reach the same files as names
* written with "/": every statement and function that takes a file or
* folder name reads "\" as "/", and what the engine reports holds "/".
* At the end, no file in the scratch folder has a "\" in its name.
LOCAL n, h, oops, i, folder, statement
LOCAL ARRAY found[1], folders[3], errors[9]
folders[1] = "."
folders[2] = "sub"
folders[3] = "sub/inc"

MKDIR sub
? "addbs", ADDBS("sub"), ADDBS("a\b"), ADDBS("a/b")
CREATE TABLE (ADDBS("sub") + "t1") (a N(3))
? "create", FILE("sub/t1.dbf"), DBF()
USE
CREATE TABLE sub\t2 (a N(3))
APPEND BLANK
REPLACE a WITH 7
USE
USE sub\t2
? "use", DBF(), ALIAS(), a
INDEX ON a TAG a
? "index", FILE("sub/t2.cdx")
COPY TO sub\copy1
USE
? "copy", FILE("sub/copy1.dbf")
RENAME TABLE sub\copy1 TO sub\copy2
? "rename", FILE("sub/copy1.dbf"), FILE("sub/copy2.dbf")
DROP TABLE sub\copy2
? "drop", FILE("sub/copy2.dbf")

? "strtofile", STRTOFILE("x", "sub\f.txt"), FILE("sub/f.txt")
? "filetostr", FILETOSTR("sub\f.txt")
h = FOPEN("sub\f.txt")
? "fopen", h >= 0, FGETS(h)
FCLOSE(h)
? "file", FILE("sub\f.txt"), DIRECTORY("sub\"), FTIME("sub\f.txt") == FTIME("sub/f.txt")
? "fdate", FDATE("sub\f.txt") == FDATE("sub/f.txt")
? "adir", ADIR(found, "sub\*.txt"), found[1]

SET PATH TO sub
? "set path", SET("PATH"), FILETOSTR("f.txt")
SET PATH TO sub\deeper, sub
? "set path", SET("PATH")
SET PATH TO

MKDIR sub\inc
STRTOFILE('#DEFINE GREETING "from defs"' + CHR(10), "sub\inc\defs.h")
STRTOFILE('#INCLUDE "inc\defs.h"' + CHR(10) + '? "do", GREETING' + CHR(10) + ;
    'PROCEDURE Hello' + CHR(10) + '? "procedure", PROGRAM()' + CHR(10), "sub\prog.prg")
DO sub\prog.prg
SET PROCEDURE TO sub\prog.prg
Hello()
SET PROCEDURE TO
? "script", SYSTEM(CUREXE() + " sub\prog.prg")

MKDIR sub\inner
CD sub\inner
? "cd", RIGHT(CURDIR(), 10)
CD ..\..
DELETE FILE sub\inner
? "rmdir", DIRECTORY("sub/inner")
DELETE FILE sub\f.txt
? "delete", FILE("sub/f.txt")

* What the engine reports of a name holds "/".
errors[1] = "USE sub\nope"
errors[2] = "? FILETOSTR('sub\nope.txt')"
errors[3] = "DO sub\nope.prg"
errors[4] = "DROP TABLE sub\nope"
errors[5] = "RENAME TABLE sub\nope TO sub\other"
errors[6] = "DELETE FILE sub\nope.txt"
errors[7] = "? STRTOFILE('x', 'nodir\x.txt')"
errors[8] = "SET LIBRARY TO sub\nolib"
errors[9] = "CD sub\nodir"
FOR EACH statement IN errors
   TRY
      &statement
   CATCH TO oops
      ? "error", oops.ErrorNo, oops.Message
   ENDTRY
ENDFOR

n = 0
FOR EACH folder IN folders
   FOR i = 1 TO ADIR(found, ADDBS(folder) + "*", "DH")
      IF "\" $ found[i, 1]
         ? "backslash in a name:", folder, found[i, 1]
         n = n + 1
      ENDIF
   ENDFOR
ENDFOR
? "names with a backslash", n
