* Under the C locale the default character set is the code page of ICU's
* locale (windows-1252 for en_US), and --sysinfo agrees; tables and
* cursors take its mark. --codepage utf-8 makes UTF-8 the default.
LOCAL lines[1]
? CPCURRENT()
EXEC(CUREXE() + " --sysinfo", @lines)
? lines[4]

STRTOFILE(0hC3967A74C3BC726B0A, "name.txt")
h = FOPEN("name.txt")
? CHARSET(FGETS(h))
FCLOSE(h)
CREATE TABLE people (name C(10))
? CPDBF()
USE
CREATE CURSOR mem (name C(10))
? CPDBF()
USE

STRTOFILE("? CPCURRENT(), CHARSET(FILETOSTR('name.txt'))" + CHR(10), "child.prg")
? EXEC(CUREXE() + " child.prg")
? EXEC(CUREXE() + " --codepage utf-8 child.prg")
