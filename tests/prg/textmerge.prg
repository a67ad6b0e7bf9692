* TEXT ... ENDTEXT, \ and \\ lines, SET TEXTMERGE, PRETEXT().
LOCAL t, n
n = 3
TEXT TO t NOSHOW
first line
second <<n>>
ENDTEXT
? "text to:", t
TEXT TO t TEXTMERGE NOSHOW
merged <<n * 2>>
ENDTEXT
? "textmerge:", t
TEXT TO t ADDITIVE NOSHOW
 more
ENDTEXT
? "additive:", LEN(t)
SET TEXTMERGE ON
\line <<n>>
\\ and more
SET TEXTMERGE OFF
\plain <<n>>
?
?? "no line end"
? ""
? "pretext:", PRETEXT("  a" + CHR(10) + "  b", 1)
