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
# tests in one process. STARTUP names the registration functions the program
# calls, in this order, as a program's entry does: once the static objects are
# built, before the first test (for example Ombrel::registerEngineManagers
# registerQTMovieManager). A name that does not exist fails the link.
function(zib_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;STARTUP" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_STARTUP)
    set(declarations "")
    set(calls "")
    foreach(call ${ARG_STARTUP})
      if(call MATCHES "^(.+)::([A-Za-z0-9_]+)$")
        string(APPEND declarations "namespace ${CMAKE_MATCH_1} {\nvoid ${CMAKE_MATCH_2}();\n}\n")
      else()
        string(APPEND declarations "void ${call}();\n")
      endif()
      string(APPEND calls "        ${call}();\n")
    endforeach()
    set(startup ${CMAKE_CURRENT_BINARY_DIR}/${name}_startup.cpp)
    file(CONFIGURE OUTPUT ${startup} CONTENT "// The registrations of ${name}, made once every static object is built,
// before the first test runs.
#include <gtest/gtest.h>

${declarations}
namespace {
class Startup : public ::testing::Environment {
public:
    void SetUp() override
    {
${calls}    }
};
::testing::Environment* const startup = ::testing::AddGlobalTestEnvironment(new Startup);
} // namespace
")
    target_sources(${name} PRIVATE ${startup})
  endif()
  zib_warnings(${name})
  set(main GTest::gtest_main)
  foreach(lib ${ARG_LIBS})
    if(lib MATCHES "^zib_(engine|files|resources|sound|graphics|blitter|game|activity_.*|test_support)$")
      set(main zib_test_engine_main)
    endif()
  endforeach()
  # The shared test support (tests/support/) is included by its path from the top.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zib_source_root GTest::gtest ${main})
  # A test that hangs fails after TIMEOUT seconds (two minutes unless given)
  # instead of holding the run up.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
