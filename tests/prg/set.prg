* SET EXACT, SPACE, DECIMALS, ASSERTS, DATE, CENTURY, PATH, PROCEDURE, TEXTMERGE.
SET EXACT OFF
? "exact off:", "abc" = "ab"
SET EXACT ON
? "exact on:", "abc" = "ab"
SET EXACT OFF
SET SPACE OFF
? "space off:", 1, 2
SET SPACE ON
? "space on:", 1, 2
SET DECIMALS TO 4
? "decimals:", 1 / 3
SET DECIMALS TO 2
SET ASSERTS OFF
ASSERT .F.
? "asserts off: skipped"
SET DATE GERMAN
? "date german:", {^2024-12-31}
SET CENTURY ON
? "century on:", {^2024-12-31}
SET DATE AMERICAN
SET CENTURY OFF
? "american:", {^2024-12-31}
SET PATH TO sub
DO pathprog.prg
SET PROCEDURE TO "sub/procs.prg"
? "procedure:", proc_value()
SET TEXTMERGE ON
\merged <<1 + 1>>
SET TEXTMERGE OFF
?
