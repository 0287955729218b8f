# Warnings for every target of the project.
function(zib_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2)
  if(ZIB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A GoogleTest program; CTest runs each of its tests in a process of its own. A
# program on the engine (any of its libraries, the game or an activity) gets the
# main of tests/support/engine_main.cpp, which starts every test from a fresh
# engine (Ombrel::resetEngine), so the program also passes run directly, all its
# tests in one process.
function(zib_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zib_warnings(${name})
  set(main GTest::gtest_main)
  foreach(lib ${ARG_LIBS})
    if(lib MATCHES "^zib_(engine|files|resources|sound|graphics|blitter|game|activity_.*|test_support)$")
      set(main zib_test_engine_main)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest ${main})
  # The shared test support (tests/support/) is included by its path from the top.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # A test that hangs fails after two minutes instead of holding the run up.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
