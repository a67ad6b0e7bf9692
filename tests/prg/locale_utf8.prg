* Under a UTF-8 locale the default character set is UTF-8, and --sysinfo
* says so: a UTF-8 file read with FGETS keeps its text. A table created on
* disk keeps the windows-1252 mark other programs read and converts on
* store and fetch, so another process under the C locale reads the name
* back; a cursor holds UTF-8. STRTOFILE()'s flags 2 and 4 convert text of
* another set behind their mark. --codepage chooses another default.
LOCAL lines[1], raw, start, u, w
? CPCURRENT()
EXEC(CUREXE() + " --sysinfo", @lines)
? lines[4]
EXEC(CUREXE() + " --codepage 1251 --sysinfo", @lines)
? lines[4]

STRTOFILE(0hC3967A74C3BC726B0A, "name.txt")
h = FOPEN("name.txt")
s = FGETS(h)
FCLOSE(h)
? s, LEN(s), CHARSET(s)

CREATE TABLE people (name C(10))
APPEND BLANK
REPLACE name WITH s
? TRIM(name), CPDBF()
USE
raw = FILETOSTR("people.dbf", "binary")
start = ASC(SUBSTR(raw, 9, 1)) + 256 * ASC(SUBSTR(raw, 10, 1)) + 2
? STRCONV(SUBSTR(raw, 30, 1), 15), STRCONV(SUBSTR(raw, start, 7), 15)
USE people
? TRIM(name) == s
USE
STRTOFILE("USE people" + CHR(10) + "? TRIM(name), CPCURRENT()" + CHR(10), "reader.prg")
SETENV("LANG", "C")
? EXEC(CUREXE() + " reader.prg")
SETENV("LANG", "C.UTF-8")

CREATE CURSOR mem (name C(10))
APPEND BLANK
REPLACE name WITH s
? TRIM(name), CPDBF()
USE

u = "Öztürk"
w = CPCONVERT("windows-1252", u)
? STRTOFILE(w, "w4.txt", 4), STRCONV(FILETOSTR("w4.txt", "binary"), 15)
? STRTOFILE(w, "w2.txt", 2), STRCONV(FILETOSTR("w2.txt", "binary"), 15)
? STRTOFILE(u, "u4.txt", 4), STRCONV(FILETOSTR("u4.txt", "binary"), 15)
? STRTOFILE(u, "u2.txt", 2), STRCONV(FILETOSTR("u2.txt", "binary"), 15)

STRTOFILE("? CPCURRENT(), CHARSET(FILETOSTR('name.txt'))" + CHR(10), "child.prg")
? EXEC(CUREXE() + " child.prg")
? EXEC(CUREXE() + " --codepage windows-1252 child.prg")
