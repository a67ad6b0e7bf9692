* s = s + a + b ...: the chain appends onto the text s holds. Its result
* and character set are those of the same sum kept apart, for texts of
* every set a program joins (a windows-1252 field onto UTF-8, UTF-8 onto
* the field's text, binary, ASCII from STR()); another holder of the old
* text keeps it; a sum that fails part way (107 for a number) leaves s as
* it was; operands that read s see its old text. LOCAL, PRIVATE and a
* name that is a field of the current table alike.
CREATE CURSOR people CODEPAGE = 1252 (name C(6))
APPEND BLANK
REPLACE name WITH "Zoë"
LOCAL parts[5], i, j, k, s, plain, differ, e
parts[1] = "abc"
parts[2] = people.name
parts[3] = "ж€"
parts[4] = CREATEBINARY("x" + CHR(255))
parts[5] = STR(12, 3)
differ = 0
FOR i = 1 TO 5
   FOR j = 1 TO 5
      FOR k = 1 TO 5
         s = Grown(parts[i])
         plain = s + parts[j] + parts[k] + "."
         s = s + parts[j] + parts[k] + "."
         IF !(CREATEBINARY(s) == CREATEBINARY(plain)) OR CHARSET(s) <> CHARSET(plain)
            differ = differ + 1
            ? "differ:", i, j, k, CHARSET(s), CHARSET(plain)
         ENDIF
      ENDFOR
   ENDFOR
ENDFOR
? "sums", 5 * 5 * 5, "differ", differ
s = Grown("Zo")
s = s + name + CHR(13) + CHR(10)
? CHARSET(s), LEN(s), LEFT(s, 5)
s = Grown(name)
s = s + "ж" + "!"
? CHARSET(s), s

* Another holder keeps the old text.
LOCAL t
s = Grown("line")
t = s
s = s + "1" + "2"
? s, t
s = s + "3" + "4"
? s, t

* A number part way: 107, s unchanged, with and without another holder.
s = Grown("kept")
TRY
   s = s + "a" + 5 + "b"
CATCH TO e
   ? e.ErrorNo
ENDTRY
? s, LEN(s)
t = s
TRY
   s = s + "a" + "b" + DATE()
CATCH TO e
   ? e.ErrorNo
ENDTRY
? s, t
s = s + "c" + "d"
? s, t

* Operands that read s see the text before the sum.
s = Grown("ab")
s = s + s + "x"
? s
PRIVATE q
q = Grown("q")
q = q + LEFT(q, 2) + Tail() + "!"
? q

* A PRIVATE, and a name that is a field: read from the field, written to
* the variable.
PRIVATE p
p = Grown("p")
FOR i = 1 TO 3
   p = p + "-" + LTRIM(STR(i))
ENDFOR
? p
m.name = "n:"
name = name + "a" + "b"
? m.name, people.name

* Many appends: the text is the sum of its lines.
s = ""
FOR i = 1 TO 2000
   s = s + "line " + PADL(LTRIM(STR(i)), 4, "0") + CHR(13) + CHR(10)
ENDFOR
? LEN(s), SUBSTR(s, 1, 9), RIGHT(s, 11) == "line 2000" + CHR(13) + CHR(10)

* A text with room past its end, as one appended to before has.
FUNCTION Grown(text)
   LOCAL g
   g = text + ""
   g = g + "#"
   RETURN LEFT(g, LEN(g) - 1)
ENDFUNC

FUNCTION Tail()
   RETURN "<" + q + ">"
ENDFUNC
