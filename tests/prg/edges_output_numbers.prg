* Numbers without decimals print without a point in output (?, ??, text
* merge), wherever they come from: table fields of every numeric kind,
* ROUND() to 0 places, SET DECIMALS TO 0. STR(), TRANSFORM() and the field
* text keep their own forms.
LOCAL x, t
CREATE CURSOR c (n N(6,0), f F(8,0), b B(0), d N(8,2), neg N(5,0))
APPEND BLANK
REPLACE n WITH 2
REPLACE f WITH 1000
REPLACE b WITH 2
REPLACE d WITH 2.5
REPLACE neg WITH -7
? n, f, b, d, neg
?? n
??" |"
?? f
?
x = n * 1
? "copied:", x, -x, x / 1000
* A number below 1 without decimals, and zero.
REPLACE n WITH 0
? "zero:", n
SET DECIMALS TO 0
? "decimals 0:", 7 / 2, 10 / 5
SET DECIMALS TO 2
* Text merge shows the same text.
REPLACE n WITH 2
TEXT TO t TEXTMERGE NOSHOW
n=<<n>> f=<<f>> d=<<d>>
ENDTEXT
? t
SET TEXTMERGE ON
\n=<<n>> f=<<f>>
SET TEXTMERGE OFF
?
* The conversion built-ins and the field text keep their forms.
? "[" + STR(n) + "]", "[" + STR(f, 6) + "]", "[" + TRANSFORM(n) + "]", "[" + TRANSFORM(f) + "]"
? "[" + TRANSFORM(d) + "]", "[" + STR(d, 6, 2) + "]"
