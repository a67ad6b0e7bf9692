* IF, DO CASE, DO WHILE, FOR with STEP, EXIT and LOOP.
LOCAL i, j, s, n
IF 1 > 2
    ? "if: wrong"
ELSE
    ? "if: else branch"
ENDIF
IF .NULL.
    ? "null if: wrong"
ELSE
    ? "null if: counts as false"
ENDIF
n = 2
DO CASE
CASE n = 1
    ? "case: one"
CASE n = 2
    ? "case: two"
OTHERWISE
    ? "case: other"
ENDCASE
DO CASE
CASE n > 5
    ? "case: big"
OTHERWISE
    ? "case: otherwise"
ENDCASE
s = ""
FOR i = 1 TO 3
    s = s + STR(i, 1)
ENDFOR
? "for up:", s
s = ""
FOR i = 3 TO 1 STEP -1
    s = s + STR(i, 1)
NEXT
? "for down:", s
s = ""
FOR i = 1 TO 10 STEP 4
    s = s + STR(i, 2)
ENDFOR
? "for step:", s
s = ""
FOR i = 1 TO 2
    FOR j = 1 TO 2
        s = s + STR(i, 1) + STR(j, 1) + " "
    ENDFOR
ENDFOR
? "nested for:", s
i = 0
DO WHILE i < 5
    i = i + 1
ENDDO
? "do while:", i
s = ""
FOR i = 1 TO 10
    IF i % 2 = 0
        LOOP
    ENDIF
    IF i > 7
        EXIT
    ENDIF
    s = s + STR(i, 1)
ENDFOR
? "loop and exit:", s
