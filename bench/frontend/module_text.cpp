// The generated benchmark module: see module_text.h.
//
// One block holds a procedure that walks through every statement of the
// language at least once, the block structure around them (IF, DO WHILE,
// DO CASE, FOR, FOR EACH, SCAN, TRY, WITH, TEXT) and a small class. "{n}"
// in the block becomes the block's number, so that names differ between
// copies as they would in a real module.
#include "module_text.h"

#include <algorithm>

namespace bench {
namespace {

// Every module is this text once, unnumbered, followed by numbered copies of one of the two blocks
// below until the requested line count is reached. Both blocks use MAXROWS, so it has to stand
// ahead of the first copy. A "{n}" written here would stay as it is, because only the blocks go
// through numbered(). The text starts right after the opening parenthesis and ends with a line
// break, which makes it exactly ten lines.
char const prologue[] = R"(* Generated module for the front-end benchmark.
#define MAXROWS 500
#define GREETING "hello"
DECLARE INTEGER GetTickCount IN kernel32
DECLARE LONG MessageBox IN user32 INTEGER hwnd, STRING text, STRING caption, INTEGER flags
EXTERNAL ARRAY shared_list
IMPORTS common.prg
SET PROCEDURE TO utils, helpers ADDITIVE
SET PATH TO data
SET LIBRARY TO tools.fll
)";

// The raw literal keeps backslashes, quotes and line breaks as written, but it ends at the first
// closing parenthesis directly followed by a double quote, so no statement added here may contain
// that pair. The line after the trailing ";" continues that statement and must stay directly below
// it.
char const block[] = R"(
PROCEDURE main{n}
    PARAMETERS p1, p2
    LOCAL x{n}, total, count, cText, o AS Custom, arr{n}[10]
    LOCAL ARRAY grid{n}[4, 4]
    PRIVATE ALL LIKE tmp*
    PRIVATE q{n}
    PUBLIC g{n}
    DIMENSION d{n}(3, 4)
    x{n} = p1 * 2 + p2 / 3 - MAXROWS  && a trailing comment
    STORE 0 TO total, count
    ? GREETING, x{n}, DATE()
    ?? "no line break"
    \ merged text <<x{n}>>
    \\ more merged text
    cText = "a string" + 'another' + [a third]
    IF x{n} > 10 AND !EMPTY(p2)
        x{n} = x{n} - 1
    ELSE
        x{n} = x{n} + ;
            1
    ENDIF
    IF x{n} = 1 THEN
        count = count + 1
    ENDIF
    DO WHILE count < 100
        count = count + 1
        IF MOD(count, 7) = 0
            LOOP
        ENDIF
        IF count > 90
            EXIT
        ENDIF
    ENDDO
    DO CASE
    CASE p1 = 1
        total = total + 1
    CASE VARTYPE(p2) == "C"
        total = total + LEN(p2)
    OTHERWISE
        total = 0
    ENDCASE
    FOR i = 1 TO 10 STEP 2
        arr{n}[i] = i * i
    ENDFOR
    FOR j = 1 TO ALEN(arr{n})
        total = total + arr{n}[j]
    NEXT
    FOR EACH item IN this.items FOXOBJECT
        ? item.Name
    ENDFOR
    TRY
        THROW "failure {n}"
    CATCH TO ex WHEN ex.ErrorNo > 0
        ERROR 1098, "message {n}"
    FINALLY
        ASSERT x{n} >= 0
    ENDTRY
    o = CREATEOBJECT("Custom")
    WITH o
        .Tag = "title {n}"
        .AddProperty("Count", 0)
    ENDWITH
    TEXT TO cText NOSHOW
        Text block line for <<x{n}>>
        and a second line
    ENDTEXT
    CREATE CURSOR cur{n} (id I, name C(40), amount N(12, 2), born D NULL)
    ALTER TABLE cur{n} ADD COLUMN note M
    ALTER TABLE cur{n} DROP COLUMN note
    USE customers IN 0 SHARED ALIAS cust{n}
    SELECT cust{n}
    SET ORDER TO TAG name
    SEEK "abc" IN cust{n}
    FIND abc
    LOCATE FOR amount > 100
    CONTINUE
    GO TOP
    GO BOTTOM
    GOTO RECORD 5
    SKIP 2 IN cust{n}
    SCAN FOR active AND amount > 0
        REPLACE amount WITH amount * 1.1
    ENDSCAN
    APPEND BLANK
    DELETE
    RECALL
    SCATTER MEMVAR
    GATHER MEMVAR
    SCATTER NAME oRec{n} ADDITIVE
    GATHER NAME oRec{n}
    SCATTER TO aRow{n}
    GATHER FROM aRow{n}
    SET FILTER TO amount > 0
    INDEX ON UPPER(name) TAG nm{n} FOR !DELETED()
    REINDEX
    DELETE TAG nm{n}
    BEGIN TRANSACTION
    END TRANSACTION
    ROLLBACK
    UNLOCK ALL
    COPY TO backup{n}.dbf WITH CDX
    DISPLAY STRUCTURE
    BROWSE
    PACK
    ZAP
    USE
    RENAME TABLE old{n} TO new{n}
    DROP TABLE new{n}
    SET DATASESSION TO 1
    SET DELETED ON
    SET EXACT OFF
    SET DECIMALS TO 4
    SET DATE TO DMY
    SET CENTURY ON
    SET HOURS TO 24
    SET TEXTMERGE ON
    SET ASSERTS ON
    SET EXCLUSIVE OFF
    SET SECONDS OFF
    SET SYSFORMATS ON
    SET POINT TO "."
    SET SEPARATOR TO ","
    SET FDOW TO 2
    CD c:\temp\work
    MKDIR output{n}
    DELETE FILE old{n}.txt
    RUN dir /w
    MODIFY COMMAND prog{n}.prg
    CLEAR
    CLS
    WAIT
    DO report{n} WITH 1, x{n} IN reports
    &cmd{n}
    NOTE a note line
    * a comment line
    oForm.Show(1)
    calc{n}(1, 2)
    RETURN x{n}
ENDPROC

FUNCTION calc{n}(a, b AS Integer) AS Numeric
    LPARAMETERS c
    RETURN a * b + c
ENDFUNC

DEFINE CLASS Widget{n} AS Custom
    PROTECTED nValue
    HIDDEN cSecret
    PROTECTED FUNCTION Compute(n)
        RETURN n * 2
    ENDFUNC
    HIDDEN PROCEDURE Reset
        this.nValue = 0
        SUSPEND
        CANCEL
        QUIT
    ENDPROC
ENDDEFINE
)";

// The longer delimiter is needed because the " (short)" string in the text holds the very pair of
// characters that would close a plain raw literal. TAXRATE and ROUNDING carry the block number so
// that each copy defines names of its own. With MAXROWS at 500 the #if takes its first branch,
// which sets ROUNDING to 2; the #else lines are still part of the source text and of the line
// count.
char const real_block[] = R"text(
* ------------------------------------------------
* process{n}: totals the order lines by customer
* and writes one summary line for every group.
* ------------------------------------------------
#define TAXRATE{n} 0.19
#if MAXROWS > 100
#define ROUNDING{n} 2
#else
#define ROUNDING{n} 4
#endif

PROCEDURE process{n}(tnStart, tnEnd)
    LOCAL lnTotal, lnCount, lcName, lnIndex  && totals
    lnTotal = 0   && sum of the amounts
    lnCount = 0   && lines added so far

    NOTE walk every line between the bounds
    FOR lnIndex = tnStart TO tnEnd  && both ends
        lcName = "customer " + TRANSFORM(lnIndex)
        IF lnIndex % 2 = 0   && even lines only
            lnTotal = lnTotal + lnIndex * TAXRATE{n}
            lnCount = lnCount + 1  && one more line
        ELSE
            lnTotal = lnTotal - 1  && odd: one off
        ENDIF
    ENDFOR

    * The summary keeps the totals as text, so
    * the report prints it as it stands.
    TEXT TO lcName NOSHOW TEXTMERGE
        Summary of <<tnStart>> to <<tnEnd>>:
        total <<lnTotal>> over <<lnCount>> lines.
        This block is kept as long text, as
        real report code keeps its forms, and
        every line of it is copied as it is.
    ENDTEXT

    DO CASE
    CASE lnCount = 0   && nothing found
        lcName = "no order lines"
    CASE lnCount < 10  && a short range
        lcName = lcName + " (short)"
    OTHERWISE
        lcName = ROUND(lnTotal, ROUNDING{n})
    ENDCASE
    * the caller prints the result on the report
    RETURN lcName
ENDPROC
)text";

// Works on its own copy of the source and replaces the marks from left to right. The number holds
// no line break, so a copy has as many lines as its source.
std::string numbered(char const* source, size_t n) {
    std::string text(source);
    std::string const mark = "{n}";
    std::string const number = std::to_string(n);
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        text.replace(at, mark.size(), number);
        // Steps over the digits just written, not over the length of the mark: with n = 5,
        // "{n}{n}" becomes "5{n}" and the search resumes at 1, where the second mark stands. A
        // step of three would miss it.
        at += number.size();
    }
    return text;
}

// Adds whole copies only, so the result may run past min_lines by up to one block less a line;
// when the head alone is long enough, no copy is added. The source must not be empty, or the count
// would never grow and the loop would not end.
std::string repeated(char const* head, char const* source, size_t min_lines) {
    std::string text(head);
    size_t lines = count_lines(text);
    // Copies are numbered from 1. With the 49 lines of real_block and min_lines = 100, the count
    // goes 10, 59, 108, which gives two copies.
    for (size_t n = 1; lines < min_lines; ++n) {
        std::string next = numbered(source, n);
        // Counting just the new piece avoids rescanning the whole text. The sum is exact only
        // while the head and the source end with a line break; otherwise the last line of one
        // piece would join the first of the next and be counted twice.
        lines += count_lines(next);
        text += next;
    }
    return text;
}

}  // namespace

size_t count_lines(std::string const& text) {
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // An unfinished last line counts too: "a\nb" gives 2, "a\n" gives 1. The empty check gives 0
    // for an empty text and must come first, since back() needs a character.
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

std::string generate_module(size_t min_lines) { return repeated(prologue, block, min_lines); }

std::string generate_real_module(size_t min_lines) {
    return repeated(prologue, real_block, min_lines);
}

}  // namespace bench
