* SET("PATH") and SET("PROCEDURE") read back the lists the SET statements
* keep: the path entries in the order given, the procedure files by their
* full names, sorted.
STRTOFILE("FUNCTION fromb" + CHR(10) + "RETURN 'b'" + CHR(10), "b.prg")
STRTOFILE("FUNCTION froma" + CHR(10) + "RETURN 'a'" + CHR(10), "a.prg")
? "[" + SET("PROCEDURE") + "]"
SET PROCEDURE TO "b.prg"
SET PROCEDURE TO "a.prg" ADDITIVE
? SET("PROCEDURE")
? froma() + fromb()
SET PROCEDURE TO "b.prg"
? SET("PROC")
SET PROCEDURE TO
? "[" + SET("PROCEDURE") + "]"
SET PATH TO "x", "y"
SET PATH TO "z" ADDITIVE
? SET("PATH")
SET PATH TO
? "[" + SET("PATH") + "]"
