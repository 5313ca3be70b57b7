# The folders form a stack: no source includes a header of a folder above its own.
# Run as: cmake -DSOURCE_DIR=<repo> -P check_layers.cmake
cmake_minimum_required(VERSION 3.20)
# Each rule: folder=regex of the includes it may not have.
set(rules
  "arith=engine/"
  "algorithms=engine/"
  "engine/base=engine/(core|host|intlift)/"
  "engine/core=engine/(host|intlift)/")
# Includes from engine/core into the layers above it that are still to be moved (file:header).
# The list only shrinks: a new entry is a new loop between the layers.
set(allowed
  "engine/core/engine_state.h:engine/host/entries.h"
  "engine/core/engine_state.h:engine/host/staging.h"
  "engine/core/engine_state.h:engine/intlift/derived_modes.h"
  "engine/core/engine_state.h:engine/intlift/lift.h"
  "engine/core/engine_state.h:engine/intlift/param_lift.h"
  "engine/core/interface.h:engine/intlift/int_layer.h"
  "engine/core/dom.cpp:engine/intlift/lift.h"
  "engine/core/wz_bridge.cpp:engine/intlift/int_layer.h")

set(bad "")
foreach(rule IN LISTS rules)
  string(REGEX MATCH "^[^=]*" folder "${rule}")
  string(REGEX REPLACE "^[^=]*=" "" forbidden "${rule}")
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${forbidden}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT "${source}:${header}" IN_LIST allowed)
        list(APPEND bad "${source} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "includes against the layer order:\n  ${text}")
endif()
