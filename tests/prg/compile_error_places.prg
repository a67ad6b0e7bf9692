* Compile errors that once came out as a bare "Syntax error.": each is
* reported with its place, and the module does not run.
#PRAGMA optimize(1)
LOCAL o
o = CREATEOBJECT("Empty")
o.list() = 1
? "never"

PROCEDURE first
    ? "in first"
ENDPROC

? "a statement between procedures"

PROCEDURE second
ENDPROC
