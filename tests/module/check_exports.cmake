# Compares the module's defined dynamic symbols with the committed list (one name a line, sorted),
# and, with HOST_EXPECTED, the symbols it leaves for its host to define.

# Fails unless the names in actual are those of the list file (comments and blank lines aside).
function(expect_same_names actual list_file what)
  file(STRINGS ${list_file} expected)
  list(FILTER expected EXCLUDE REGEX "^#|^$")
  list(SORT expected)
  list(REMOVE_DUPLICATES actual)
  list(SORT actual)
  if(NOT actual STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual} "")
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected} "")
    message(FATAL_ERROR "${what} differ\n missing: ${missing}\n unexpected: ${extra}")
  endif()
endfunction()

execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    set(sym "${CMAKE_MATCH_1}")
    # Version nodes of the map file itself are not symbols of ours.
    if(NOT sym MATCHES "^_")
      list(APPEND exported "${sym}")
    endif()
  endif()
endforeach()
expect_same_names("${exported}" ${EXPECTED} "exported symbols")

# The symbols the module expects from its host: left undefined by the link, resolved only when the
# host loads it. ldd -r loads the libraries the module needs and names what is still undefined.
if(HOST_EXPECTED)
  execute_process(COMMAND ldd -r ${MODULE} OUTPUT_VARIABLE lout ERROR_VARIABLE lerr
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd -r failed on ${MODULE}: ${lerr}")
  endif()
  string(REGEX MATCHALL "undefined symbol: [^ \t\n]+" found "${lout}\n${lerr}")
  set(imported "")
  foreach(item IN LISTS found)
    string(REPLACE "undefined symbol: " "" sym "${item}")
    list(APPEND imported "${sym}")
  endforeach()
  expect_same_names("${imported}" ${HOST_EXPECTED} "symbols imported from the host")
endif()
