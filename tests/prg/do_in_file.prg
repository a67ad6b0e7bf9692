* DO name IN file: the file is named as written, a bare or dotted name, a
* quoted name or an expression in parentheses, and found on SET PATH. A
* dotted name is the file's name, not an object path; no extension is
* added to a name written without one.
LOCAL f, x, e
SET PATH TO sub
DO greet WITH "dotted" IN do_lib.prg
DO greet IN do_lib.prg WITH "dotted, WITH after IN"
DO greet WITH "quoted" IN "do_lib.prg"
f = "do_lib.prg"
DO greet WITH "expression" IN (f)
x = 1
DO bump WITH x IN do_lib.prg
? "by reference:", x
TRY
    DO greet WITH "bare" IN do_lib
CATCH TO e
    ? "bare name:", e.ErrorNo, e.Message
ENDTRY
TRY
    DO missing IN do_lib.prg
CATCH TO e
    ? "missing procedure:", e.ErrorNo, e.Message
ENDTRY
