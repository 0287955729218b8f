# The installation, laid out as a Linux user expects it:
#   PREFIX/lib/zib/            the game's installation (its working folder, as it was
#                              designed): zib, Launcher, zib_remove.so, "keycards";
#                              the game's files go here, and the player records
#   PREFIX/bin/zib             a link to the game
#   PREFIX/share/applications/zib.desktop       the menu entry, which also opens
#                                               key-card files (".zib")
#   PREFIX/share/mime/packages/zib-keycard.xml  the key-card file type
#   PREFIX/share/icons/hicolor/scalable/apps/zib.svg
# The game follows the link to its folder, so that a key-card file opened from the
# file manager starts it in its installation.
include(GNUInstallDirs)
set(ZIB_INSTALL_FOLDER "${CMAKE_INSTALL_LIBDIR}/zib" CACHE STRING
  "The game's installation folder, relative to the prefix")

if(ZIB_REAL_BACKEND)
  install(TARGETS zib Launcher RUNTIME DESTINATION "${ZIB_INSTALL_FOLDER}")
  install(TARGETS zib_remove LIBRARY DESTINATION "${ZIB_INSTALL_FOLDER}")
  install(DIRECTORY DESTINATION "${ZIB_INSTALL_FOLDER}/keycards")
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/install/zib-keycard.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/install/zib.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  # What depends on the prefix is written at install time, so that
  # `cmake --install --prefix` gets it right.
  install(CODE "
    set(ZIB_INSTALL_FOLDER \"${ZIB_INSTALL_FOLDER}\")
    set(ZIB_BIN_FOLDER \"${CMAKE_INSTALL_BINDIR}\")
    set(ZIB_DATA_FOLDER \"${CMAKE_INSTALL_DATADIR}\")
    set(ZIB_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/install/zib.desktop.in\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/ZibInstallLinks.cmake\")")
endif()
