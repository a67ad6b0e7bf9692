* Comparisons of two texts, which the interpreter hands straight to the
* text order: SET EXACT, trailing blanks, a windows-1252 field (mapped by
* UPPER() in its own buffer) against UTF-8 literals, every operator, each
* as a value, as the test of an IF and as SCAN's FOR; a text compared
* with itself, and .NULL. beside a text.
CREATE CURSOR people CODEPAGE = 1252 (name C(12), note C(4) NULL)
AddRow("Zoë Martin", "a")
AddRow("zoe", .NULL.)
AddRow("Ærø", "b")
AddRow("zoë", "c")
LOCAL same
SET EXACT OFF
Compare("OFF")
SET EXACT ON
Compare("ON")
SET EXACT OFF
GO 1
same = name
? same = same, same == same, same <> same, same, LEN(same)
? note = "a", note = name
GO 2
? note = "a", "a" = note, ISNULL(note = "")

PROCEDURE AddRow(who, what)
  APPEND BLANK
  REPLACE name WITH who
  REPLACE note WITH what
ENDPROC

PROCEDURE Compare(exact)
  LOCAL shown
  ? "EXACT", exact
  SCAN
    ? RECNO(), UPPER(name) = "ZOË", UPPER(name) = "ZOË MARTIN", UPPER(name) == "ZOË MARTIN  ", ;
      UPPER(name) <> "ZOË", UPPER(name) < "ZOË", UPPER(name) <= "ZOE", ;
      UPPER(name) > "ZOE", UPPER(name) >= "ÆRØ", LOWER(name) = "zoë", ;
      TRIM(name) = "zoë ", name = "", "" = name
    shown = ""
    IF UPPER(name) = "ZOË"
      shown = shown + "if= "
    ENDIF
    IF UPPER(name) <> "ZOË"
      shown = shown + "if<> "
    ENDIF
    IF LOWER(name) >= "zoë"
      shown = shown + "if>= "
    ENDIF
    ? "  ", shown
  ENDSCAN
  shown = ""
  SCAN FOR UPPER(name) = "ZOË"
    shown = shown + STR(RECNO(), 2)
  ENDSCAN
  ? "SCAN FOR =", shown
  shown = ""
  SCAN FOR UPPER(name) > "ZOE" AND LOWER(name) < "zoë martin"
    shown = shown + STR(RECNO(), 2)
  ENDSCAN
  ? "SCAN FOR > AND <", shown
ENDPROC
