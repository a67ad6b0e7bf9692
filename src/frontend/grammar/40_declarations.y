/* Declared variables and their lists, AS and OF clauses, dotted names, and
 * the two ways commands take a name: name_or_expression (aliases, fields,
 * tags, table names) and file_name (file and table names). */

%code {
#include "frontend/grammar/declarations_actions.h"
}

%type <definition> declared_var array_declarator declaration_item dimension_item
%type <definitions> parameter_list declaration_list array_declarator_list private_list
%type <definitions> hidden_list protected_list dimension_list
%type <as_clause> opt_as_clause as_clause
%type <flag> opt_olepublic
%type <expr> of_clause name_or_expression file_name
%type <pieces> dotted_name

%%

declared_var
    : var_name                          { ACTION(g::declared_var(OUT($$), $1, nullptr)); }
    | var_name opt_blank as_clause      { ACTION(g::declared_var(OUT($$), $1, $3)); }
    ;

array_declarator
    : var_name opt_blank '[' opt_blank expression_list opt_blank ']'
        { ACTION(g::array_declarator(OUT($$), $1, $5, nullptr)); }
    | var_name opt_blank '(' opt_blank expression_list opt_blank ')'
        { ACTION(g::array_declarator(OUT($$), $1, $5, nullptr)); }
    | var_name opt_blank '[' opt_blank expression_list opt_blank ']' opt_blank as_clause
        { ACTION(g::array_declarator(OUT($$), $1, $5, $9)); }
    | var_name opt_blank '(' opt_blank expression_list opt_blank ')' opt_blank as_clause
        { ACTION(g::array_declarator(OUT($$), $1, $5, $9)); }
    ;

parameter_list
    : declared_var                                              { ACTION(g::start_definitions(OUT($$), $1)); }
    | parameter_list opt_blank ',' opt_blank declared_var       { ACTION(g::append_definition(OUT($$), $1, $5)); }
    ;

declaration_list
    : declaration_item                                          { ACTION(g::start_definitions(OUT($$), $1)); }
    | declaration_list opt_blank ',' opt_blank declaration_item { ACTION(g::append_definition(OUT($$), $1, $5)); }
    ;

declaration_item
    : declared_var
    | array_declarator
    ;

array_declarator_list
    : array_declarator                                              { ACTION(g::start_definitions(OUT($$), $1)); }
    | array_declarator_list opt_blank ',' opt_blank array_declarator { ACTION(g::append_definition(OUT($$), $1, $5)); }
    ;

private_list
    : declared_var                                          { ACTION(g::start_definitions(OUT($$), $1)); }
    | private_list opt_blank ',' opt_blank declared_var     { ACTION(g::append_definition(OUT($$), $1, $5)); }
    ;

hidden_list
    : declared_var                                          { ACTION(g::start_definitions(OUT($$), $1)); }
    | hidden_list opt_blank ',' opt_blank declared_var      { ACTION(g::append_definition(OUT($$), $1, $5)); }
    ;

protected_list
    : declared_var                                          { ACTION(g::start_definitions(OUT($$), $1)); }
    | protected_list opt_blank ',' opt_blank declared_var   { ACTION(g::append_definition(OUT($$), $1, $5)); }
    ;

dimension_list
    : dimension_item                                        { ACTION(g::start_definitions(OUT($$), $1)); }
    | dimension_list opt_blank ',' opt_blank dimension_item { ACTION(g::append_definition(OUT($$), $1, $5)); }
    ;

dimension_item
    : array_declarator
    | path_array_declarator
    ;

opt_as_clause
    : %empty                    { $$ = nullptr; }
    | opt_blank as_clause       { $$ = $2; }
    ;

opt_olepublic
    : %empty                    { $$ = false; }
    | opt_blank "OLEPUBLIC"
        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @2)); $$ = true; }
    ;

as_clause
    : "AS" opt_blank word_text opt_blank of_clause  { ACTION(g::as_clause(CTX, OUT($$), @1, $3, $5)); }
    | "AS" opt_blank word_text                      { ACTION(g::as_clause(CTX, OUT($$), @1, $3, {})); }
    ;

of_clause
    : "OF" opt_blank dotted_name    { ACTION(g::of_clause(CTX, OUT($$), @1, $1, $2, @3, $3)); }
    ;

dotted_name
    : identifier                    { ACTION(g::start_pieces(OUT($$), $1)); }
    | dotted_name '.' identifier    { ACTION(g::append_pieces(OUT($$), $1, {$2, $3})); }
    ;

name_or_expression
    : identifier %dprec 2   { ACTION(g::name_operand(CTX, OUT($$), @1, $1)); }
    | expression %dprec 1
    ;

file_name
    : dotted_name %dprec 3  { ACTION(g::literal_name(CTX, OUT($$), @1, $1)); }
    | expression %dprec 2
    | word_text %dprec 1    { ACTION(g::literal_name(CTX, OUT($$), @1, $1)); }
    ;
