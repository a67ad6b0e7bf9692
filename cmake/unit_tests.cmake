# How a GoogleTest program is compiled and registered with CTest.
#
# Compiling: the test sources share one precompiled header of GoogleTest and
# the standard library (most of a test source's compile time is parsing
# them), made once per tree by the first test program and reused by the
# others, which therefore keep the same flags.
#
# Registering: in the release tree every test case is a CTest test of its
# own (a failure names it; a process starts in milliseconds). In the
# sanitizer tree a process starts in about half a second, which over some
# 1,700 cases is most of the run, so each program runs in a few shards
# (GoogleTest's GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), one process each.
include(GoogleTest)

set(TARVOKIT_TEST_PCH_HEADERS
  <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <sstream> <string> <string_view> <vector>)

function(tarvokit_test_compile target)
  get_property(owner GLOBAL PROPERTY TARVOKIT_TEST_PCH_OWNER)
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${TARVOKIT_TEST_PCH_HEADERS})
    set_property(GLOBAL PROPERTY TARVOKIT_TEST_PCH_OWNER ${target})
  endif()
endfunction()

# tarvokit_unit_tests(target LABELS l1 l2 ... [SHARD_SOURCES n])
#   SHARD_SOURCES: the program's source count; one shard per 8 sources.
function(tarvokit_unit_tests target)
  cmake_parse_arguments(arg "" "SHARD_SOURCES" "LABELS" ${ARGN})
  if(NOT TARVOKIT_SANITIZE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${arg_LABELS}")
    return()
  endif()
  set(sources 1)
  if(arg_SHARD_SOURCES)
    set(sources ${arg_SHARD_SOURCES})
  endif()
  math(EXPR shards "(${sources} + 7) / 8")
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}_shard_${index} COMMAND ${target})
    set_tests_properties(${target}_shard_${index} PROPERTIES
      LABELS "${arg_LABELS}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
