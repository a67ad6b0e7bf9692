/* SET statements that change a setting of the running program, and the
 * commands that reach the environment: MODIFY COMMAND, DELETE FILE, RUN and
 * "!", CLEAR and CLS, CD, MKDIR, WAIT. (SET DATASESSION, ORDER and FILTER
 * open tables: 75_statements_open.y.)
 *
 * Flag settings are one command, STMT_SET, holding a flag that names the
 * setting and "TO" with its new value; the other settings have commands of
 * their own with a single "TO", or a "PATH" file list.
 *
 * RUN, "!" and CD keep the rest of the line exactly as written, trailing
 * blanks included. Two rules differ from their first design, which could
 * not parse normal lines:
 * - DELETE FILE with free text reads it up to the line end and leaves the
 *   trailing blanks out of the file name (before, trailing blanks could
 *   belong to the name or to the line end: two parses of equal priority);
 * - SET DATE TO x ranks above SET DATE x (before, SET DATE TO (x) also read
 *   as SET DATE with a call of a function TO, and failed as ambiguous). */

%code {
#include "frontend/grammar/statements_set_actions.h"
}

%type <text> asserts_keyword clear_keyword
%type <operands> file_name_list
%type <expr> file_names

%%

asserts_keyword
    : "ASSERT"      { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    | "ASSERTS"     { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    ;

clear_keyword
    : "CLEAR"
    | "CLS"
    ;

file_name_list
    : file_name
        { ACTION(g::start_operands(OUT($$), $1)); }
    | file_name_list opt_blank ',' opt_blank file_name
        { ACTION(g::append_operand(OUT($$), $1, $2, $3, $4, $5)); }
    ;

file_names
    : file_name_list    { ACTION(g::operand_list_of(OUT($$), @$, $1)); }
    ;

statement_body
    : "MODIFY" opt_blank "COMMAND" opt_blank file_name statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_MODIFY_COMMAND,
                                   "FILENAME", $5)); }
    | "SET" opt_blank asserts_keyword opt_blank on_off statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3}, "ASSERTS", @3, $5)); }
    | "SET" opt_blank "DELETED" opt_blank on_off statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3}, "DELETED", @3, $5)); }
    | "SET" opt_blank "DECIMALS" opt_blank "TO" opt_blank expression statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3, @5}, "DECIMALS", @3, $7)); }
    | "SET" opt_blank "BLOCKSIZE" opt_blank "TO" opt_blank expression statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3, @5}, "BLOCKSIZE", @3, $7)); }
    | "SET" opt_blank "STEP" opt_blank on_off statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3}, "STEP", @3, $5)); }
    | "SET" opt_blank "EXACT" opt_blank on_off statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3}, "EXACT", @3, $5)); }
    | "SET" opt_blank "EXCLUSIVE" opt_blank on_off statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3}, "EXCLUSIVE", @3, $5)); }
    | "SET" opt_blank "NEAR" opt_blank on_off statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3}, "NEAR", @3, $5)); }
    | "SET" opt_blank "SPACE" opt_blank on_off statement_end
        { ACTION(g::set_flag(CTX, OUT($$), @$, {@1, @3}, "SPACE", @3, $5)); }
    | "SET" opt_blank textmerge_keyword opt_blank set_text_options statement_end
        { ACTION(g::set_textmerge(CTX, OUT($$), @$, {@1, @3}, $5)); }
    | "SET" opt_blank "LIBRARY" opt_blank "TO" BLANK file_names statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_LIBRARY_TO,
                                  $7, false, {})); }
    | "SET" opt_blank "LIBRARY" opt_blank "TO" BLANK file_names opt_blank "ADDITIVE" statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5, @9}, tarvokit::STMT_SET_LIBRARY_TO,
                                  $7, true, @9)); }
    | "SET" opt_blank "LIBRARY" opt_blank "TO" statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_LIBRARY_TO,
                                  {}, false, {})); }
    | "SET" opt_blank "PATH" opt_blank "TO" BLANK file_names statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_PATH_TO,
                                  $7, false, {})); }
    | "SET" opt_blank "PATH" opt_blank "TO" BLANK file_names opt_blank "ADDITIVE" statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5, @9}, tarvokit::STMT_SET_PATH_TO,
                                  $7, true, @9)); }
    | "SET" opt_blank "PATH" opt_blank "TO" statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_PATH_TO,
                                  {}, false, {})); }
    | "SET" opt_blank "PROCEDURE" opt_blank "TO" BLANK file_names statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_PROCEDURE_TO,
                                  $7, false, {})); }
    | "SET" opt_blank "PROCEDURE" opt_blank "TO" BLANK file_names opt_blank "ADDITIVE"
      statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5, @9}, tarvokit::STMT_SET_PROCEDURE_TO,
                                  $7, true, @9)); }
    | "SET" opt_blank "PROCEDURE" opt_blank "TO" statement_end
        { ACTION(g::set_file_list(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_PROCEDURE_TO,
                                  {}, false, {})); }
    | "SET" opt_blank "FDOW" opt_blank "TO" opt_blank expression statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_FDOW_TO,
                                   "TO", $7)); }
    | "SET" opt_blank "POINT" opt_blank "TO" opt_blank expression statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_POINT_TO,
                                   "TO", $7)); }
    | "SET" opt_blank "SEPARATOR" opt_blank "TO" opt_blank expression statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_SEPARATOR_TO,
                                   "TO", $7)); }
    | "SET" opt_blank "HOURS" opt_blank "TO" opt_blank expression statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_HOURS_TO,
                                   "TO", $7)); }
    | "SET" opt_blank "DATE" opt_blank "TO" opt_blank name_or_expression statement_end %dprec 2
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_DATE_TO,
                                   "TO", $7)); }
    | "SET" opt_blank "DATE" opt_blank name_or_expression statement_end %dprec 1
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_SET_DATE_TO,
                                   "TO", $5)); }
    | "SET" opt_blank "SYSFORMATS" opt_blank on_off statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_SET_SYSFORMATS_TO,
                                   "TO", $5)); }
    | "SET" opt_blank "SECONDS" opt_blank on_off statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_SET_SECONDS_TO,
                                   "TO", $5)); }
    | "SET" opt_blank "CENTURY" opt_blank on_off statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_SET_CENTURY_TO,
                                   "TO", $5)); }
    | "DELETE" opt_blank "FILE" opt_blank '(' opt_blank expression opt_blank ')' statement_end
      %dprec 2
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_DELETE_FILE,
                                   "FILENAME", $7)); }
    | "DELETE" opt_blank "FILE" BLANK raw_text line_end %dprec 1
        { ACTION(g::free_text_command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_DELETE_FILE,
                                      "FILENAME", @5, $5, false, true)); }
    | "RUN" BLANK raw_text line_end
        { ACTION(g::free_text_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_RUN, "CMD", @3, $3,
                                      false, false)); }
    | '!' BLANK raw_text line_end
        { ACTION(g::free_text_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_RUN, "CMD", @3, $3,
                                      false, false)); }
    | clear_keyword statement_end
        { ACTION(g::plain_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_CLEAR)); }
    | "CD" BLANK raw_text line_end
        { ACTION(g::free_text_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_CD, "PATH", @3, $3,
                                      true, false)); }
    | "MKDIR" BLANK file_name statement_end
        { ACTION(g::valued_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_MKDIR, "FILENAME", $3)); }
    | "WAIT" statement_end
        { ACTION(g::plain_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_WAIT)); }
    ;
