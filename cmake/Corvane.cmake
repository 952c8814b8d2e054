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
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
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

# corvane_fuzz_target(NAME SOURCE file LIBS lib...): a libFuzzer target
# fuzz_NAME, run under ctest for CORVANE_FUZZ_SECONDS from a scratch copy of
# its seed corpus tests/fuzz/corpus/NAME/. Only in the clang fuzz build.
set(CORVANE_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under ctest")
function(corvane_fuzz_target name)
  if(NOT CORVANE_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${F_SOURCE})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(seeds ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz/corpus-${name})
  add_test(NAME ${target}
    COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && { [ ! -d '${seeds}' ] || cp -r '${seeds}/.' '${work}/'; } && exec \"$0\" -max_total_time=${CORVANE_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${work}'"
      $<TARGET_FILE:${target}>)
  set_tests_properties(${target} PROPERTIES TIMEOUT 300)
endfunction()
