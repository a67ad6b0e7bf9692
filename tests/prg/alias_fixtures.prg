* Every field of every table written by other programs that the engine
* opens, read through the alias of its work area while another area is
* current, against the same field read unqualified in its own area: the
* values must be the same. The tables are opened shared and read-only
* where they lie; their folder is the first argument.
LPARAMETERS argc, argv
LOCAL cDir, aFiles, nFiles, k, nDiffer, e
cDir = argv[2]
CREATE CURSOR other (n I)
nFiles = ADIR(aFiles, cDir + "/*.dbf")
ASORT(aFiles)
nDiffer = 0
FOR k = 1 TO nFiles
    nDiffer = nDiffer + compare_table(cDir + "/" + aFiles[k, 1])
ENDFOR
? "values that differ:", nDiffer
* Known values through the alias of the current and of another area; a write
* through the alias of a table opened NOUPDATE is refused as REPLACE is.
USE (cDir + "/t30-basic") SHARED NOUPDATE ALIAS basic IN 0
USE (cDir + "/t30-memo") SHARED NOUPDATE ALIAS memo IN 0
SELECT basic
GO BOTTOM IN memo
? ALIAS(), basic.field1, DTOS(basic->field2), basic.field4, basic.field6
? memo.id, memo->memo, memo.char, memo.num, DTOS(memo.date)
TRY
    basic.field1 = "x"
CATCH TO e
    ? "write", e.ErrorNo
ENDTRY
? basic.field1

* The number of values that differ; a line for each table among those
* opened by every build so far, so that a table opened later adds no line.
FUNCTION compare_table
    LPARAMETERS cFile
    LOCAL aFields, nFields, i, cName, vQualified, vPlain, nValues, nDiffer, e
    TRY
        USE (cFile) SHARED NOUPDATE ALIAS fx IN 0
    CATCH TO e
        RETURN 0
    ENDTRY
    nFields = AFIELDS(aFields, "fx")
    nValues = 0
    nDiffer = 0
    SELECT fx
    GO TOP
    DO WHILE NOT EOF("fx")
        FOR i = 1 TO nFields
            cName = aFields[i, 1]
            SELECT other
            vQualified = EVALUATE("fx." + cName)
            SELECT fx
            vPlain = EVALUATE(cName)
            nValues = nValues + 1
            IF NOT same(vQualified, vPlain)
                nDiffer = nDiffer + 1
                ? "differs:", JUSTFNAME(cFile), RECNO("fx"), cName
            ENDIF
        ENDFOR
        SKIP 1 IN fx
    ENDDO
    IF INLIST(LOWER(JUSTSTEM(cFile)), "t30-basic", "t30-currency", "t30-memo", ;
              "t30-memo-bs1", "t32-varchar")
        ? JUSTFNAME(cFile), nFields, RECCOUNT("fx"), nValues
    ENDIF
    USE IN fx
    RETURN nDiffer
ENDFUNC

FUNCTION same
    LPARAMETERS a, b
    IF ISNULL(a) OR ISNULL(b)
        RETURN ISNULL(a) AND ISNULL(b)
    ENDIF
    RETURN VARTYPE(a) == VARTYPE(b) AND a == b
ENDFUNC
