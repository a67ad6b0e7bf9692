# The engine's layers as CMake targets.
#
# Each folder src/<layer> holds a CMakeLists.txt that calls
#
#   tarvokit_layer(<layer> USES <layer>... SOURCES <file.cpp>...)
#
# naming its sources one by one and the layers its files include directly
# (scripts/check_layers checks both lists against the tree). The call makes
#
#   tarvokit_<layer>              an OBJECT library of the sources
#   tarvokit_layer_check_<layer>  a shared object of the layer and every layer
#                                 it reaches through USES, leaving nothing
#                                 undefined: a call into a layer it does not
#                                 reach fails to link
#
# and compiles the sources with one include root of its own,
# <build>/layer_roots/<layer>: a folder of symbolic links naming the layer
# itself, the layers it reaches (src/<name>) and the public headers of those
# layers (tarvokit/<header>.h, each assigned a layer by scripts/check_layers).
# src/ and include/ are not on the path, so an include of a higher layer's
# header, quoted or in angle brackets, fails to compile.
#
# Before any layer compiles, the build runs scripts/check_layers whenever a
# source, a header or a layer's CMakeLists.txt changed: an include that
# climbs with "..", which the include roots cannot stop because a quoted
# include is first looked up beside the file, fails the build there.
#
# Layers are added lowest first: a layer's USES must already exist.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The public headers' layers, as scripts/check_layers assigns them:
# TARVOKIT_PUBLIC_<layer> lists the headers of each layer.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/scripts/check_layers)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers --public-headers
  OUTPUT_VARIABLE public_lines COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" public_lines "${public_lines}")
foreach(line IN LISTS public_lines)
  if(line MATCHES "^([^ ]+) ([^ ]+)$")
    list(APPEND TARVOKIT_PUBLIC_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  endif()
endforeach()

file(GLOB_RECURSE layer_rule_inputs CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp
  ${CMAKE_SOURCE_DIR}/src/*CMakeLists.txt ${CMAKE_SOURCE_DIR}/include/tarvokit/*.h)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layer_rules.stamp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers --quiet
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layer_rules.stamp
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check_layers ${layer_rule_inputs}
  COMMENT "Checking the layers' includes"
  VERBATIM)
add_custom_target(tarvokit_layer_rules DEPENDS ${CMAKE_BINARY_DIR}/layer_rules.stamp)

# Every layer's objects, lowest layer first (tarvokit_core, tarvokit, hosts).
set_property(GLOBAL PROPERTY TARVOKIT_OBJECTS "")

# Writes <build>/layer_roots/<layer> afresh: links to src/<name> and to the
# public headers of every layer in `reach`; sets `root` in the caller.
function(tarvokit_layer_root layer reach)
  set(dir ${CMAKE_BINARY_DIR}/layer_roots/${layer})
  file(REMOVE_RECURSE ${dir})  # removes the links, never what they name
  file(MAKE_DIRECTORY ${dir}/tarvokit)
  foreach(name IN LISTS reach)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${dir}/${name} SYMBOLIC)
    foreach(header IN LISTS TARVOKIT_PUBLIC_${name})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/include/tarvokit/${header}
           ${dir}/tarvokit/${header} SYMBOLIC)
    endforeach()
  endforeach()
  set(root ${dir} PARENT_SCOPE)
endfunction()

function(tarvokit_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;SOURCES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tarvokit_layer(${layer}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(target tarvokit_${layer})
  add_library(${target} OBJECT ${arg_SOURCES})
  add_dependencies(${target} tarvokit_layer_rules)

  # The layer and every layer below it that it reaches through USES.
  set(reach ${layer})
  foreach(used IN LISTS arg_USES)
    if(NOT TARGET tarvokit_${used})
      message(FATAL_ERROR "tarvokit_layer(${layer}): layer ${used} is not built before it")
    endif()
    get_target_property(used_reach tarvokit_${used} TARVOKIT_REACH)
    list(APPEND reach ${used_reach})
    target_link_libraries(${target} PUBLIC tarvokit_${used})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_target_properties(${target} PROPERTIES TARVOKIT_REACH "${reach}")

  tarvokit_layer_root(${layer} "${reach}")
  target_include_directories(${target} PRIVATE ${root})
  target_link_libraries(${target} PUBLIC tarvokit_settings)
  # Calls inside the library bind to its own definitions (no PLT); inline
  # members stay hidden (CMAKE_VISIBILITY_INLINES_HIDDEN).
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  target_compile_definitions(${target} PRIVATE TARVOKIT_BUILDING_LIBRARY=1)
  # Headers only: libcrypto and the ODBC driver manager load on first use.
  target_include_directories(${target} PRIVATE ${OPENSSL_INCLUDE_DIR} ${ODBC_INCLUDE_DIR})
  set_property(GLOBAL APPEND PROPERTY TARVOKIT_OBJECTS $<TARGET_OBJECTS:${target}>)

  # The link check: the layer with what it reaches, nothing left undefined.
  set(objects)
  foreach(name IN LISTS reach)
    list(APPEND objects $<TARGET_OBJECTS:tarvokit_${name}>)
  endforeach()
  add_library(tarvokit_layer_check_${layer} SHARED ${objects})
  target_link_libraries(tarvokit_layer_check_${layer} PRIVATE ${TARVOKIT_LINK_LIBS})
  target_link_options(tarvokit_layer_check_${layer} PRIVATE -Wl,--no-undefined)
endfunction()
