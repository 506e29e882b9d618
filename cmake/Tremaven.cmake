# Shared build helpers.

# tremaven_test(NAME name LABEL unit|gl|x11|e2e SOURCES ... LIBS ...
#               [PROPERTIES prop value ...])
# One GoogleTest program, with the test programs' sanitizer defaults; every
# test case becomes a ctest test with the label, run in the test's own build
# folder so tests that write files stay apart.
# PROPERTIES are further ctest properties of every case (one value each).
function(tremaven_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|gl|x11|e2e)$")
    message(FATAL_ERROR "tremaven_test(${T_NAME}): LABEL must be unit, gl, x11 or e2e")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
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

# tremaven_fuzz(NAME name SOURCES ... LIBS ...)
# One fuzz target: a file defining LLVMFuzzerTestOneInput over one reader.
# With TREMAVEN_FUZZ (clang) it links libFuzzer and scripts/fuzz runs it;
# otherwise it is a program that replays every file of
# tests/fuzz/corpus/<name> once, registered with ctest under the label fuzz,
# so a corpus file that once broke a reader keeps failing CI if it breaks it
# again. Leaks are checked, in the replay and in fuzzing, also on inputs
# that end in an engine fatal error turned into an exception: the loaders
# hold what they make until it is whole.
function(tremaven_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${F_NAME})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE tremaven_fuzz_support ${F_LIBS} Threads::Threads)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/fuzz)
  # test support headers leave out what only a GoogleTest program can link
  target_compile_definitions(${target} PRIVATE TREMAVEN_FUZZ_TARGET)
  if(TREMAVEN_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/Replay.cpp)
    add_test(NAME fuzz.${F_NAME} COMMAND ${target} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${F_NAME})
    set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# tremaven_add_subfolders()
# Adds each folder below the current source folder that holds a
# CMakeLists.txt, in name order. The glob takes "[", "*" and "?" in the
# folder's own path as patterns, which a checkout's path may hold: they are
# made literal.
macro(tremaven_add_subfolders)
  string(REPLACE "[" "[[]" _tremaven_pattern "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "*" "[*]" _tremaven_pattern "${_tremaven_pattern}")
  string(REPLACE "?" "[?]" _tremaven_pattern "${_tremaven_pattern}")
  file(GLOB _tremaven_folders LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${_tremaven_pattern}/*)
  list(SORT _tremaven_folders)
  foreach(_tremaven_folder IN LISTS _tremaven_folders)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_tremaven_folder}/CMakeLists.txt)
      add_subdirectory(${_tremaven_folder})
    endif()
  endforeach()
endmacro()
