# orvik_add_test(NAME name SOURCES ... LIBS ... [QT])
# Window tests get QT_QPA_PLATFORM=offscreen from the shared Qt main.
# Every test runs with the simulated device backends: a test must never drive a real port of
# the machine it runs on. Tests of a real backend select it themselves.
# QT: the binary gets the shared main that makes one offscreen QApplication.
# OWN_MAIN: the binary brings its own main (e.g. one that starts an X server first); it calls
# testsupport::SealTestHome() first, as the shared mains do.
# Every test process runs in a home of its own under the build tree (tests/support/SealedHome).
if(ORVIK_BUILD_TESTS)
  # A machine set up only to build and run the program has no GoogleTest: build without tests.
  find_package(GTest QUIET)
  if(GTest_FOUND)
    enable_testing()
    include(GoogleTest)
  else()
    message(STATUS "GoogleTest is not installed: the tests are not built (./scripts/test.sh installs it)")
    set(ORVIK_BUILD_TESTS OFF)
  endif()
endif()

function(orvik_add_test)
  if(NOT ORVIK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "QT;SERIAL;OWN_MAIN" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support_qtmain)
  elseif(T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE orvik_warnings)
  # Tests load the numeric libraries from the build's program folder.
  foreach(Lib Orvik nsp)
    if(TARGET ${Lib})
      add_dependencies(${T_NAME} ${Lib})
    endif()
  endforeach()
  target_compile_definitions(${T_NAME} PRIVATE
      ORVIK_PROGRAM_DIR="${ORVIK_PROGRAM_DIR}"
      ORVIK_TEST_BIN_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # SERIAL: tests that measure real-time behaviour run with no other test beside them.
  gtest_discover_tests(${T_NAME}
      PROPERTIES ENVIRONMENT "ORVIKSDR_SIMULATE=serial,parport,ftdi,tinyscr,usbxpress" RUN_SERIAL ${T_SERIAL}
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
endfunction()
