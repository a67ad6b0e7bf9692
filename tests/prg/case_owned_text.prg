* UPPER() and LOWER() map a text that no other value holds in its own
* buffer: a field just read, another function's result. A text a variable
* or an array element holds, or one passed by reference, stays as it was.
CREATE CURSOR people CODEPAGE = 1252 (name C(12))
APPEND BLANK
REPLACE name WITH "Zoë Martin"
LOCAL kept, arr[1]
kept = name
arr[1] = name
? UPPER(name), LOWER(name), name
? UPPER(kept), kept
? LOWER(arr[1]), arr[1]
? UPPER(LOWER(name)), LOWER(UPPER(kept)), kept
? UpperOf(@kept), kept
? UPPER(kept + "x"), kept
? PROPER(LOWER(name)), name

FUNCTION UpperOf(text)
   RETURN UPPER(text)
ENDFUNC
