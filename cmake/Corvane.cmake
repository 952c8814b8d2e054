# Shared build helpers.
include(GoogleTest)

# corvane_unit_test(NAME SOURCES... LIBS lib...)
# One GoogleTest executable per tested folder; every test case is registered
# with CTest on its own.
function(corvane_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    CORVANE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    CORVANE_BIN="${CORVANE_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# corvane_module(TARGET NAME): a shared library that keeps the system's own
# module name, ".dll" suffix included (it is an ordinary ELF shared object).
function(corvane_module target name)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${name})
endfunction()
