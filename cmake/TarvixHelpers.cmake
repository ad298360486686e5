# tarvix_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# Builds one GoogleTest program into the test folder and registers its cases
# with CTest. Tests run with the program folder as TARVIX_BIN_DIR so they can
# start the real programs and load the real plug-ins.
function(tarvix_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/src/QtRaceSuppressions.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} TarvixTestSupport GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TARVIX_TEST_BIN_DIR}
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${TARVIX_BIN_DIR};${TARVIX_TEST_BIN_DIR}")
  target_compile_definitions(${T_NAME} PRIVATE
    TARVIX_BIN_DIR="${TARVIX_BIN_DIR}"
    TARVIX_TEST_BIN_DIR="${TARVIX_TEST_BIN_DIR}"
    TARVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVIX_BIN_DIR=${TARVIX_BIN_DIR}")
endfunction()

# tarvix_add_bench(NAME name SOURCES ... LIBS ...): a benchmark program in the
# test folder; not registered with CTest.
function(tarvix_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} Threads::Threads)
  set_target_properties(${B_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TARVIX_TEST_BIN_DIR}
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${TARVIX_BIN_DIR};${TARVIX_TEST_BIN_DIR}")
  target_compile_definitions(${B_NAME} PRIVATE
    TARVIX_BIN_DIR="${TARVIX_BIN_DIR}" TARVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
