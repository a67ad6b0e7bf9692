/* The options of TEXT: TO, ADDITIVE, TEXTMERGE, NOSHOW, FLAGS, PRETEXT.
 * Options a line repeats are reported (event 0) and the first one kept.
 * The TEXT/TEXTMERGE word reports its keyword class itself. */

%type <option> text_option
%type <options> text_options

%%

text_option
    : "TO" opt_blank expression         { ACTION(g::value_option(CTX, OUT($$), "TO", @$, @1, $3)); }
    | "ADDITIVE"                        { ACTION(g::flag_option(CTX, OUT($$), "ADDITIVE", @$, @1)); }
    | textmerge_keyword                 { ACTION(g::flag_option(OUT($$), "TEXTMERGE", @$)); }
    | "NOSHOW"                          { ACTION(g::flag_option(CTX, OUT($$), "NOSHOW", @$, @1)); }
    | "FLAGS" opt_blank expression      { ACTION(g::value_option(CTX, OUT($$), "FLAGS", @$, @1, $3)); }
    | "PRETEXT" opt_blank expression    { ACTION(g::value_option(CTX, OUT($$), "PRETEXT", @$, @1, $3)); }
    ;

text_options
    : text_option                           { ACTION(g::start_options(OUT($$), $1)); }
    | text_options opt_blank text_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;
