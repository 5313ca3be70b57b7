# The folders form a stack: no source includes a header of a folder above its own.
# Run as: cmake -DSOURCE_DIR=<repo> -P check_layers.cmake
cmake_minimum_required(VERSION 3.20)
# Each rule: folder=regex of the includes it may not have.
set(rules
  "arith=engine/"
  "algorithms=engine/"
  "engine/base=engine/(core|host|intlift)/"
  "engine/core=engine/(host|intlift)/"
  "engine/intlift=engine/host/")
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
      list(APPEND bad "${source} includes ${header}")
    endforeach()
  endforeach()
endforeach()

if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "includes against the layer order:\n  ${text}")
endif()
