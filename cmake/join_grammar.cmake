# Joins the grammar fragments into one bison input (run with cmake -P).
#   GRAMMAR_DIR   the folder of the fragments NN_name.y
#   TOKEN_HEADER  frontend/token_numbers.h, source of the keyword tokens
#   OUTPUT        the joined grammar
#
# Each fragment holds declarations, a line "%%", then rules. The joined file
# is every fragment's declarations, then the keyword tokens, a "%%", every
# fragment's rules and the any_keyword, member_keyword and
# with_member_keyword rules, fragments in name order.

file(GLOB fragments ${GRAMMAR_DIR}/*.y)
list(SORT fragments)

# Keyword tokens: the enumerators KW_NAME = number (the name is the spelling).
file(STRINGS ${TOKEN_HEADER} keyword_lines REGEX "^ *KW_[A-Z0-9_]+ = [0-9]+,")
set(token_decls "/* ---- keyword tokens (from frontend/token_numbers.h) ---- */\n")
set(keyword_rules "any_keyword\n")
set(member_rules "member_keyword\n    : with_member_keyword\n")
set(with_member_rules "with_member_keyword\n")
set(separator ":")
set(with_member_separator ":")
set(keyword_count 0)
foreach(line IN LISTS keyword_lines)
  string(REGEX MATCH "KW_([A-Z0-9_]+) = ([0-9]+)" _ "${line}")
  set(keyword ${CMAKE_MATCH_1})
  set(number ${CMAKE_MATCH_2})
  string(APPEND token_decls "%token <text> KW_${keyword} ${number} \"${keyword}\"\n")
  string(APPEND keyword_rules "    ${separator} \"${keyword}\"\n")
  set(separator "|")
  # Member names are any keyword but the three logical operator words; the
  # first of several members of a WITH path is none of the words of the
  # constants .T., .F. and .NULL. either. Each keyword reduces one way:
  # member_keyword is with_member_keyword or one of those three words.
  if(keyword MATCHES "^(T|F|NULL)$")
    string(APPEND member_rules "    | \"${keyword}\"\n")
  elseif(NOT keyword MATCHES "^(AND|OR|NOT)$")
    string(APPEND with_member_rules "    ${with_member_separator} \"${keyword}\"\n")
    set(with_member_separator "|")
  endif()
  math(EXPR keyword_count "${keyword_count} + 1")
endforeach()
string(APPEND keyword_rules "    ;\n")
string(APPEND member_rules "    ;\n")
string(APPEND with_member_rules "    ;\n")
if(NOT keyword_count EQUAL 231)
  message(FATAL_ERROR "expected 231 keywords in ${TOKEN_HEADER}, found ${keyword_count}")
endif()

# The keyword token no text produces.
file(STRINGS ${TOKEN_HEADER} unspelled REGEX "UNSPELLED_KEYWORD = [0-9]+")
string(REGEX MATCH "[0-9]+" unspelled_number "${unspelled}")
if(NOT unspelled_number)
  message(FATAL_ERROR "no UNSPELLED_KEYWORD in ${TOKEN_HEADER}")
endif()
string(APPEND token_decls "%token <text> KW_UNSPELLED ${unspelled_number}\n")

set(declarations "")
set(rules "")
foreach(fragment IN LISTS fragments)
  get_filename_component(name ${fragment} NAME)
  file(READ ${fragment} text)
  string(FIND "${text}" "\n%%\n" split)
  if(split EQUAL -1)
    message(FATAL_ERROR "${name}: no line \"%%\" between declarations and rules")
  endif()
  string(SUBSTRING "${text}" 0 ${split} head)
  math(EXPR rules_start "${split} + 4")
  string(SUBSTRING "${text}" ${rules_start} -1 tail)
  string(APPEND declarations "/* ---- ${name} ---- */\n${head}\n")
  string(APPEND rules "/* ---- ${name} ---- */\n${tail}\n")
endforeach()

file(WRITE ${OUTPUT}.tmp "${declarations}${token_decls}\n%%\n\n${rules}/* ---- keywords as names ---- */\n${keyword_rules}\n${member_rules}\n${with_member_rules}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
