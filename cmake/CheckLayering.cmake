# Checks the layering: the code above the platform (engine/, game/, activities/,
# launcher/, uninstall/) and the platform's interfaces (platform/include/) include
# nothing but the C++ standard library, the compiler's vector intrinsics, the
# platform's interfaces and the project's own headers, and call no C file or
# process function; the operating system and the media libraries (SDL2, FFmpeg,
# FreeType, fontconfig, POSIX) are reached through platform/ alone.
#   cmake -DROOT=<source folder> [-DSTAMP=<file>] -P CheckLayering.cmake
# Prints every offending line and fails when there is one; touches STAMP otherwise.

set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
  emmintrin.h immintrin.h)
set(project_folders engine game activities launcher uninstall platform)
# Calls that reach files or processes past the platform's interfaces.
set(forbidden_calls "(^|[^A-Za-z0-9_])(fopen|freopen|fdopen|tmpfile|popen|getenv|secure_getenv|std::system)[ \t]*\\(")

set(files)
foreach(folder engine game activities launcher uninstall platform/include)
  file(GLOB_RECURSE found "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(APPEND files ${found})
endforeach()

set(faults 0)
foreach(path ${files})
  file(RELATIVE_PATH name "${ROOT}" "${path}")
  file(STRINGS "${path}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    set(bad "")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      set(kind "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(header MATCHES "^platform/")
        # Only the interfaces: platform/sdl/..., platform/posix/... are backends.
        if(NOT EXISTS "${ROOT}/platform/include/${header}")
          set(bad "a platform header that is no interface")
        endif()
      elseif(kind STREQUAL "<")
        list(FIND standard_headers "${header}" index)
        if(index EQUAL -1)
          set(bad "a header of the system or a library")
        endif()
      else()
        string(REGEX MATCH "^[^/]+" top "${header}")
        get_filename_component(here "${path}" DIRECTORY)
        list(FIND project_folders "${top}" index)
        if(index EQUAL -1 AND NOT EXISTS "${here}/${header}")
          set(bad "a header outside the project")
        endif()
      endif()
    elseif(line MATCHES "${forbidden_calls}" AND NOT line MATCHES "^[ \t]*//")
      set(bad "a file or process call past the platform")
    endif()
    if(bad)
      message("${name}:${number}: ${bad}: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} line(s) reach past the platform's interfaces; only platform/ may use "
    "the operating system and the media libraries.")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
