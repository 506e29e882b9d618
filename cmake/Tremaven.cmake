# Shared build helpers.

# tremaven_test(NAME name LABEL unit|gl|x11|e2e SOURCES ... LIBS ...
#               [PROPERTIES prop value ...])
# One GoogleTest program; every test case becomes a ctest test with the label,
# run in the test's own build folder so tests that write files stay apart.
# PROPERTIES are further ctest properties of every case (one value each).
function(tremaven_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|gl|x11|e2e)$")
    message(FATAL_ERROR "tremaven_test(${T_NAME}): LABEL must be unit, gl, x11 or e2e")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    TREMAVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TREMAVEN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
endfunction()
