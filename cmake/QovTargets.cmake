# Helpers shared by the subsystem folders: one static library per subsystem from the sources
# found below its folder, and one GoogleTest executable per subsystem with labels.

set(QOV_SUBSYSTEM_LIBRARIES "" CACHE INTERNAL "")

# qov_add_subsystem(NAME DIRS dir... [LIBS lib...])
# A subsystem without sources yet is an INTERFACE library, so that its dependants still link.
function(qov_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC qov_headers ${ARG_LIBS})
    set(QOV_SUBSYSTEM_LIBRARIES ${QOV_SUBSYSTEM_LIBRARIES} ${name} CACHE INTERNAL "")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE qov_headers ${ARG_LIBS})
  endif()
endfunction()

# qov_add_test_suite(NAME LABEL subsystem DIRS dir... LIBS lib...)
# Each test gets the labels "<subsystem>;<kind>", the kind taken from the suite name:
# *DeathTest -> death, *Slow* -> slow, *Property* -> property, *Oracle* -> oracle,
# *Golden* -> golden, anything else -> unit.
function(qov_add_test_suite name)
  cmake_parse_arguments(ARG "" "LABEL" "DIRS;LIBS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  # Each test process writes into a temporary folder of its own (testing::TempDir()).
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/process/temp_folder.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qov_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_LIST ${name}_TESTS
                       PROPERTIES ENVIRONMENT "QOV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file} "
foreach(t IN LISTS ${name}_TESTS)
  set(kind unit)
  if(t MATCHES \"^[A-Za-z0-9_]*DeathTest\")
    set(kind death)
  elseif(t MATCHES \"^[A-Za-z0-9_/]*Slow\")
    set(kind slow)
  elseif(t MATCHES \"^[A-Za-z0-9_/]*Property\")
    set(kind property)
  elseif(t MATCHES \"^[A-Za-z0-9_/]*Oracle\")
    set(kind oracle)
  elseif(t MATCHES \"^[A-Za-z0-9_/]*Golden\")
    set(kind golden)
  endif()
  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${ARG_LABEL};\${kind}\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
