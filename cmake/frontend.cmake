# The parser of the front end, generated at build time.
#
# The grammar lives in fragments, src/frontend/grammar/<NN>_<name>.y, joined in
# the order of their names by cmake/join_grammar.cmake together with the
# keyword tokens taken from src/frontend/token_numbers.h (one %token per
# keyword and the any_keyword rules), so that the parser's terminal numbers
# and the Scanner's cannot drift apart. Bison 3.8 then writes the GLR parser
# as C code; cmake/patch_parser.cmake bounds its recursion and work, and the
# result is compiled as C++ into the engine.
#
# Adding a fragment: put NN_name.y in src/frontend/grammar (declarations,
# then a line "%%", then rules) and, if its actions need them, an
# NN-independent helper header and source beside it; re-pin %expect and
# %expect-rr in 00_prologue.y when bison reports the new counts.

find_package(BISON 3.8 REQUIRED)

set(TARVOKIT_GRAMMAR_DIR ${CMAKE_SOURCE_DIR}/src/frontend/grammar)
set(TARVOKIT_PARSER_DIR ${CMAKE_BINARY_DIR}/generated/frontend)
set(TARVOKIT_TOKEN_HEADER ${CMAKE_SOURCE_DIR}/src/frontend/token_numbers.h)

file(GLOB TARVOKIT_GRAMMAR_FRAGMENTS CONFIGURE_DEPENDS ${TARVOKIT_GRAMMAR_DIR}/*.y)
list(SORT TARVOKIT_GRAMMAR_FRAGMENTS)

add_custom_command(
  OUTPUT ${TARVOKIT_PARSER_DIR}/xbase_grammar.y
  COMMAND ${CMAKE_COMMAND}
          -DGRAMMAR_DIR=${TARVOKIT_GRAMMAR_DIR}
          -DTOKEN_HEADER=${TARVOKIT_TOKEN_HEADER}
          -DOUTPUT=${TARVOKIT_PARSER_DIR}/xbase_grammar.y
          -P ${CMAKE_SOURCE_DIR}/cmake/join_grammar.cmake
  DEPENDS ${TARVOKIT_GRAMMAR_FRAGMENTS} ${TARVOKIT_TOKEN_HEADER}
          ${CMAKE_SOURCE_DIR}/cmake/join_grammar.cmake
  COMMENT "Joining the grammar fragments"
  VERBATIM)

add_custom_command(
  OUTPUT ${TARVOKIT_PARSER_DIR}/xbase_parser_raw.cpp ${TARVOKIT_PARSER_DIR}/xbase_parser.h
  COMMAND ${BISON_EXECUTABLE} -Wall -Werror
          --defines=${TARVOKIT_PARSER_DIR}/xbase_parser.h
          -o ${TARVOKIT_PARSER_DIR}/xbase_parser_raw.cpp
          ${TARVOKIT_PARSER_DIR}/xbase_grammar.y
  DEPENDS ${TARVOKIT_PARSER_DIR}/xbase_grammar.y
  COMMENT "Generating the GLR parser with bison"
  VERBATIM)

# The engine's recursion and split-mode work are bounded for hostile lines
# (see cmake/patch_parser.cmake).
add_custom_command(
  OUTPUT ${TARVOKIT_PARSER_DIR}/xbase_parser.cpp
  COMMAND ${CMAKE_COMMAND}
          -DINPUT=${TARVOKIT_PARSER_DIR}/xbase_parser_raw.cpp
          -DOUTPUT=${TARVOKIT_PARSER_DIR}/xbase_parser.cpp
          -P ${CMAKE_SOURCE_DIR}/cmake/patch_parser.cmake
  DEPENDS ${TARVOKIT_PARSER_DIR}/xbase_parser_raw.cpp ${CMAKE_SOURCE_DIR}/cmake/patch_parser.cmake
  COMMENT "Bounding the GLR engine's recursion and work"
  VERBATIM)

target_sources(tarvokit_frontend PRIVATE ${TARVOKIT_PARSER_DIR}/xbase_parser.cpp)
# Generated engine code: warnings about its own idioms are not ours to fix.
set_source_files_properties(${TARVOKIT_PARSER_DIR}/xbase_parser.cpp PROPERTIES
  COMPILE_OPTIONS "-Wno-unused-but-set-variable;-Wno-unused-variable;-Wno-sign-compare")
if(TARVOKIT_FUZZ)
  # The action switch has one frame for all rules; poisoning its stack slots
  # on every action made the fuzzed parser twenty times slower than it needs
  # to be. Heap accesses stay checked.
  set_property(SOURCE ${TARVOKIT_PARSER_DIR}/xbase_parser.cpp APPEND PROPERTY
    COMPILE_OPTIONS "-mllvm;-asan-stack=0")
endif()
