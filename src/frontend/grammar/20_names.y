/* Names, object paths, calls and comma lists.
 *
 * Keywords are not reserved: every keyword token is also an identifier
 * (any_keyword comes with the keyword tokens). Object paths chain member
 * operators, member names, method calls and index suffixes into a Path; a
 * path that starts with a member operator refers to the object of the
 * enclosing WITH. Expression and argument lists fill omitted places with a
 * .F. constant. */

%code {
#include "frontend/grammar/names_actions.h"
}

%type <text> any_keyword keyword_as_identifier identifier this_keyword member_name member_keyword
%type <text> with_member_name with_member_keyword
%type <item> member_identifier path_root indexed_path_root indexed_member call_path_root
%type <item> method_call member with_member index_suffix
%type <items> path_tail member_access with_access
%type <expr> object_path store_targets expression_list argument_list argument
%type <operands> store_target_list expression_list_items argument_list_items
%type <pieces> member_operator
%type <definition> path_array_declarator

%%

keyword_as_identifier
    : any_keyword
    ;

identifier
    : keyword_as_identifier
    | IDENT
    ;

member_identifier
    : member_name   { ACTION(g::name_item(CTX, OUT($$), @$, $1)); }
    ;

/* A member name is any identifier but AND, OR and NOT: with those, the
   logical operators .AND. .OR. .NOT. would also read as member accesses
   (a .AND. b as the path a.AND.b), and a line such as a .AND. b .AND. c
   would have several readings of equal priority. member_keyword lists the
   other keywords (generated with the keyword tokens). */
member_name
    : IDENT
    | member_keyword
    ;

this_keyword
    : "THIS"
    | "THISFORM"
    ;

path_root
    : identifier %dprec 1       { ACTION(g::name_item(CTX, OUT($$), @$, $1)); }
    | this_keyword %dprec 2     { ACTION(g::this_item(CTX, OUT($$), @$, @1, $1)); }
    ;

indexed_path_root
    : identifier opt_blank '[' opt_blank expression_list opt_blank ']' %dprec 1
        { ACTION(g::name_index_item(CTX, OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    | this_keyword opt_blank '[' opt_blank expression_list opt_blank ']' %dprec 2
        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1);
                 g::name_index_item(CTX, OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    ;

indexed_member
    : identifier opt_blank '[' opt_blank expression_list opt_blank ']'
        { ACTION(g::name_index_item(CTX, OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    ;

call_path_root
    : identifier opt_blank '(' opt_blank argument_list opt_blank ')'
        { ACTION(g::call_item(CTX, OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    | identifier opt_blank '(' opt_blank ')'
        { ACTION(g::empty_call_item(CTX, OUT($$), @$, $1, $2, $3, @4, $4, $5)); }
    ;

method_call
    : identifier opt_blank '(' opt_blank argument_list opt_blank ')'
        { ACTION(g::call_item(CTX, OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    | identifier opt_blank '(' opt_blank ')'
        { ACTION(g::empty_call_item(CTX, OUT($$), @$, $1, $2, $3, @4, $4, $5)); }
    ;

object_path
    : "M" opt_blank '.' opt_blank path_root opt_blank member_access %dprec 2
        { ACTION(g::m_path(CTX, OUT($$), @$, $1, $2, $3, $4, $5, $6, $7)); }
    | path_root opt_blank member_access %dprec 1
        { ACTION(g::rooted_path(CTX, OUT($$), @$, $1, $2, $3)); }
    | with_access
        { ACTION(g::with_path(CTX, OUT($$), @$, @1, $1)); }
    | indexed_path_root opt_blank path_tail
        { ACTION(g::rooted_path(CTX, OUT($$), @$, $1, $2, $3)); }
    | call_path_root opt_blank path_tail
        { ACTION(g::rooted_path(CTX, OUT($$), @$, $1, $2, $3)); }
    ;

index_suffix
    : '[' opt_blank expression_list opt_blank ']'
        { ACTION(g::index_item(CTX, OUT($$), @$, $1, $2, $3, $4, $5)); }
    ;

path_tail
    : member_access
    | index_suffix opt_blank path_tail  { ACTION(g::prepend_item(OUT($$), $1, $2, $3)); }
    | index_suffix                      { ACTION(g::start_items(OUT($$), $1)); }
    ;

member
    : member_identifier
    | method_call
    ;

member_operator
    : '.'               { ACTION(g::operator_text(OUT($$), {$1})); }
    | '-' '>'           { ACTION(g::operator_text(OUT($$), {$1, $2})); }
    ;

member_access
    : member_operator opt_blank member %dprec 1
        { ACTION(g::member_access(OUT($$), $1, $2, $3)); }
    | member_operator opt_blank member opt_blank path_tail %dprec 1
        { ACTION(g::member_access(OUT($$), $1, $2, $3, $4, $5)); }
    | member_operator opt_blank indexed_member %dprec 2
        { ACTION(g::member_access(OUT($$), $1, $2, $3)); }
    | member_operator opt_blank indexed_member opt_blank path_tail %dprec 2
        { ACTION(g::member_access(OUT($$), $1, $2, $3, $4, $5)); }
    ;

/* The member accesses that begin a path relative to the WITH object. A
   member that more members follow is not T, F or NULL: .T., .F. and .NULL.
   are constants, and with a blank allowed after a member operator a clause
   after one of them (LOCATE FOR .T. REST) would also read as the path
   .T.REST, two readings of equal priority. Such members stay reachable
   alone (.T) or through the object (o.T.x). with_member_keyword lists the
   keywords but AND, OR, NOT, T, F and NULL (generated with the keyword
   tokens). */
with_access
    : member_operator opt_blank member %dprec 1
        { ACTION(g::member_access(OUT($$), $1, $2, $3)); }
    | member_operator opt_blank with_member opt_blank path_tail %dprec 1
        { ACTION(g::member_access(OUT($$), $1, $2, $3, $4, $5)); }
    | member_operator opt_blank indexed_member %dprec 2
        { ACTION(g::member_access(OUT($$), $1, $2, $3)); }
    | member_operator opt_blank indexed_member opt_blank path_tail %dprec 2
        { ACTION(g::member_access(OUT($$), $1, $2, $3, $4, $5)); }
    ;

with_member
    : with_member_name  { ACTION(g::name_item(CTX, OUT($$), @$, $1)); }
    | method_call
    ;

with_member_name
    : IDENT
    | with_member_keyword
    ;

path_array_declarator
    : object_path opt_blank '[' opt_blank expression_list opt_blank ']'
        { ACTION(g::path_array_declarator(OUT($$), $1, $5, nullptr)); }
    | object_path opt_blank '[' opt_blank expression_list opt_blank ']' opt_blank as_clause
        { ACTION(g::path_array_declarator(OUT($$), $1, $5, $9)); }
    ;

store_target_list
    : assign_target
        { ACTION(g::start_operands(OUT($$), $1)); }
    | store_target_list opt_blank ',' opt_blank assign_target
        { ACTION(g::append_operand(OUT($$), $1, $2, $3, $4, $5)); }
    ;

store_targets
    : store_target_list     { ACTION(g::operand_list_of(OUT($$), @$, $1)); }
    ;

expression_list_items
    : expression
        { ACTION(g::start_operands(OUT($$), $1)); }
    | ','
        { ACTION(g::omitted_pair(OUT($$), @1, $1)); }
    | ',' opt_blank expression
        { ACTION(g::omitted_then(OUT($$), @1, $1, $2, $3)); }
    | expression_list_items opt_blank ','
        { ACTION(g::append_omitted(OUT($$), $1, $2, @3, $3)); }
    | expression_list_items opt_blank ',' opt_blank expression
        { ACTION(g::append_operand(OUT($$), $1, $2, $3, $4, $5)); }
    ;

expression_list
    : expression_list_items     { ACTION(g::operand_list_of(OUT($$), @$, $1)); }
    ;

argument_list_items
    : argument
        { ACTION(g::start_operands(OUT($$), $1)); }
    | ','
        { ACTION(g::omitted_pair(OUT($$), @1, $1)); }
    | ',' opt_blank argument
        { ACTION(g::omitted_then(OUT($$), @1, $1, $2, $3)); }
    | argument_list_items opt_blank ','
        { ACTION(g::append_omitted(OUT($$), $1, $2, @3, $3)); }
    | argument_list_items opt_blank ',' opt_blank argument
        { ACTION(g::append_operand(OUT($$), $1, $2, $3, $4, $5)); }
    ;

argument_list
    : argument_list_items       { ACTION(g::operand_list_of(OUT($$), @$, $1)); }
    ;

argument
    : '@' opt_blank var_name %dprec 2       { ACTION(g::reference(OUT($$), @$, $1, $2, $3)); }
    | '@' opt_blank object_path %dprec 1    { ACTION(g::reference(OUT($$), @$, $1, $2, $3)); }
    | expression
    ;
