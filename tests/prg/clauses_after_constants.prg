* A clause after a .T., .F. or .NULL. constant is a clause of its command,
* not a member of a path the constant's last dot would begin (.T.REST):
* LOCATE, SCAN, INDEX and SET FILTER with FOR, WHILE, REST, NOOPTIMIZE and
* the flags of INDEX, on a table of five records whose odd ones are flagged.
LOCAL n, t
CREATE CURSOR cc (id I, flag L, note C(4) NULL)
FOR n = 1 TO 5
    APPEND BLANK
    REPLACE id WITH n
    REPLACE flag WITH n % 2 = 1
ENDFOR

GO 3
LOCATE FOR id > 1 WHILE .T. REST
? "locate for while .T. rest from 3:", FOUND(), RECNO()
GO 4
LOCATE FOR .T. REST
? "locate for .T. rest from 4:", FOUND(), RECNO()
LOCATE FOR flag = .F. NOOPTIMIZE
? "locate for = .F. nooptimize:", FOUND(), RECNO()
LOCATE FOR flag = .T. REST
? "locate for = .T. rest from 2:", FOUND(), RECNO()
GO 5
LOCATE FOR id = 5 OR note = .NULL. REST
? "locate for = .NULL. rest from 5:", FOUND(), RECNO()

t = ""
GO 2
SCAN FOR .T. REST
    t = t + TRANSFORM(id)
ENDSCAN
? "scan for .T. rest from 2:", t
t = ""
GO TOP
SCAN WHILE .T. NOOPTIMIZE
    t = t + TRANSFORM(id)
ENDSCAN
? "scan while .T. nooptimize:", t
t = ""
GO 3
SCAN FOR flag = .F. REST
    t = t + TRANSFORM(id)
ENDSCAN
? "scan for = .F. rest from 3:", t

INDEX ON id TAG odd FOR flag = .T. DESCENDING
t = ""
SCAN
    t = t + TRANSFORM(id)
ENDSCAN
? "index for = .T. descending:", t
INDEX ON id TAG every FOR .T. ADDITIVE
t = ""
SCAN
    t = t + TRANSFORM(id)
ENDSCAN
? "index for .T. additive:", t

SET ORDER TO
SET FILTER TO flag = .F. IN cc
t = ""
SCAN
    t = t + TRANSFORM(id)
ENDSCAN
? "filter to = .F. in cc:", t
