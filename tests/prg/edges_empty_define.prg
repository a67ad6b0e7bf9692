* A #define without a replacement expands to nothing wherever it is used:
* in the middle of a line, at its start and at its end. Inside TEXT the
* blanks around it stay as written.
#define E
#define EMPTY_TOO
LOCAL t
? "x" E + "]"
? "a" E + E "b" EMPTY_TOO + "c"
E ? "at the start"
? "at the end" E
? 1 E + E 2
TEXT TO t NOSHOW
[one E two]
ENDTEXT
? t
