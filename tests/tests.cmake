# The test suite: GoogleTest executables registered with CTest.
#
# vandrel_test(NAME SOURCES a.cpp ... [LIBS lib ...] [ENV VAR=value ...] [GL] [TIMEOUT s])
# Tests run in the run folder, so "data/..." and "shaders/..." resolve as in the demo.
# GL tests share one lock: llvmpipe uses both cores, so they run one at a time.
find_package(GTest REQUIRED)

function(vandrel_test name)
  cmake_parse_arguments(T "GL" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    VANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANDREL_RUN_DIR="${RUN_DIR}")
  vandrel_sanitize(${name})
  add_dependencies(${name} content shaders)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${RUN_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_GL)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK gl)
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

file(GLOB TEST_MODULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cmake)
list(REMOVE_ITEM TEST_MODULES ${CMAKE_SOURCE_DIR}/tests/tests.cmake)
foreach(m ${TEST_MODULES})
  include(${m})
endforeach()
