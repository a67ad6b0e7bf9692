* The query functions on tables made by the program: work areas, record
* state, locks, structure and tag arrays, the controlling tag, the cursor
* property and the index test functions. Errors print ERROR() and MESSAGE().
LOCAL f, n, k

CREATE TABLE t1 CODEPAGE = 1252 (name C(10) NOCPTRANS, v V(20) NOCPTRANS, ;
   plain C(5), yes N(6, 2) NULL, id I AUTOINC NEXTVALUE 5 STEP 2, notes M NOCPTRANS, ;
   num I)
? ALIAS(), SELECT(), RECCOUNT(), CPDBF(), LUPDATE() = DATE(), DBF()
DO insert_rows
* AFIELDS: column 6 only for C, M and V without translation; 17 and 18 the
* autoincrement next value and step.
n = AFIELDS(f)
? n, ALEN(f, 2)
FOR i = 1 TO n
  ? f[i, 1], f[i, 2], f[i, 3], f[i, 4], f[i, 5], f[i, 6], f[i, 12], f[i, 17], f[i, 18], ;
    "[" + f[i, 7] + f[i, 11] + f[i, 16] + "]"
ENDFOR

* Tags: BINARY over CANDIDATE over UNIQUE over REGULAR; MACHINE for no
* collation.
INDEX ON name TAG byname CANDIDATE UNIQUE
INDEX ON num TAG bynum UNIQUE FOR num > 1
INDEX ON UPPER(plain) TAG down DESCENDING
INDEX ON DELETED() TAG gone BINARY
INDEX ON num TAG numall
n = ATAGINFO(f)
? n, ALEN(f, 2)
FOR i = 1 TO n
  ? f[i, 1], f[i, 2], f[i, 3], "[" + f[i, 4] + "]", f[i, 5], f[i, 6]
ENDFOR
SET ORDER TO down
? ORDER(), TAGNO(), DESCENDING()
SET ORDER TO bynum
? ORDER(), TAGNO(), DESCENDING(), ORDER(1)
SET ORDER TO
? "[" + ORDER() + "]", TAGNO(), DESCENDING()

* SEEK and FOUND.
SET ORDER TO bynum
SEEK 7
? FOUND(), RECNO(), EOF()
SEEK 99
? FOUND(), EOF()

* Index test functions: the integer key of 0 and its place in the leaf.
SET ORDER TO numall
SEEK 0
k = __GET_KEY()
? LEN(k), ASC(SUBSTR(k, 1, 1)), ASC(SUBSTR(k, 2, 1)), ASC(SUBSTR(k, 4, 1)), k == 0h80000000
? __GET_LEAF_NUM_KEYS(), __GET_LEAF_KEY_NUM(), __GET_COMPACT_MAX_PREFIX() > 0, __GET_COMPACT_MAX_SUFFIX() > 0
SEEK 7
? __GET_LEAF_KEY_NUM(), RECNO()

* Record state and locks.
SET ORDER TO
GO 2
DELETE
? DELETED(), DELETED(1), RECNO()
GO 3
? DELETED()
USE
? "[" + ALIAS() + "]", USED(1)
USE t1 SHARED


* Work areas.
USE t1 AGAIN IN 32767 ALIAS top SHARED
? SELECT(), SELECT(0), SELECT(1), SELECT("TOP"), SELECT("nope"), USED("top"), USED(32767)
? ALIAS(32767), RECCOUNT("top"), RECNO("top"), EOF("top"), BOF(32767)
TRY
  ? ALIAS(5)
CATCH
  ? "ALIAS(5):", ERROR(), MESSAGE()
ENDTRY
TRY
  ? RECNO(1)
CATCH
  ? "RECNO(1):", ERROR(), MESSAGE()
ENDTRY
TRY
  ? EOF("nope")
CATCH
  ? "EOF(nope):", ERROR(), MESSAGE()
ENDTRY
USE IN top

USE t1 AGAIN SHARED ALIAS other IN 0
SELECT other
GO 3
? LOCK(), ISRLOCKED(), ISRLOCKED(3), ISRLOCKED(2), ISRLOCKED(3, "other")
UNLOCK
? ISRLOCKED()

* The cursor property.
? CURSORGETPROP("AutoIncError"), CURSORSETPROP("autoincerror", .F.), CURSORGETPROP("AutoIncError")
TRY
  ? CURSORGETPROP("Buffering")
CATCH
  ? "getprop:", ERROR(), MESSAGE()
ENDTRY
TRY
  ? CURSORSETPROP("AutoIncError", 1)
CATCH
  ? "setprop:", ERROR(), MESSAGE()
ENDTRY

* Nothing open in the current area.
SELECT 0
? "[" + ALIAS() + "]", "[" + DBF() + "]", "[" + ORDER() + "]", TAGNO(), LOCK()
TRY
  ? ATAGINFO(f)
CATCH
  ? "ataginfo:", ERROR(), MESSAGE()
ENDTRY

PROCEDURE insert_rows
  LOCAL i
  FOR i = 1 TO 4
    APPEND BLANK
    REPLACE name WITH "n" + STR(i, 1)
    REPLACE plain WITH CHR(100 - i)
    REPLACE num WITH (i - 1) * 7 % 10
  ENDFOR
ENDPROC
