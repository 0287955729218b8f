# Run by `cmake --install`: the link in bin, the desktop entry with the prefix's
# paths, and the desktop's caches when installing straight into the prefix.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}")
set(folder "${prefix}/${ZIB_INSTALL_FOLDER}")
set(bin "${prefix}/${ZIB_BIN_FOLDER}")

file(MAKE_DIRECTORY "${root}${bin}")
file(RELATIVE_PATH target "${bin}" "${folder}/zib")
file(REMOVE "${root}${bin}/zib")
file(CREATE_LINK "${target}" "${root}${bin}/zib" SYMBOLIC)
message(STATUS "Installing: ${root}${bin}/zib -> ${target}")

set(ZIB_PROGRAM "${bin}/zib")
set(ZIB_FOLDER "${folder}")
set(applications "${root}${prefix}/${ZIB_DATA_FOLDER}/applications")
configure_file("${ZIB_DESKTOP_TEMPLATE}" "${applications}/zib.desktop" @ONLY)
message(STATUS "Installing: ${applications}/zib.desktop")

if(root STREQUAL "")
  find_program(update_mime update-mime-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${prefix}/${ZIB_DATA_FOLDER}/mime" RESULT_VARIABLE ignored
      OUTPUT_QUIET ERROR_QUIET)
  endif()
  find_program(update_desktop update-desktop-database)
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" "${applications}" RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
