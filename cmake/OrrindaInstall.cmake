# What `cmake --install` puts under CMAKE_INSTALL_PREFIX (and DESTDIR): nothing
# outside them.
#
# The program finds its shipped files beside itself (the template databases,
# the tool list, the print and gallery pictures, the help pages, its modules and
# companions), as it does in the build tree, so they are installed together in
# a program folder of its own; the pictures album lies beside that folder, where
# the first start looks for it. The desktop finds the program through a link in
# the binaries folder, its entry, its icon at the theme's sizes and its
# software-centre description under the shared data folder.
include(GNUInstallDirs)

set(ORRINDA_INSTALL_HOME ${CMAKE_INSTALL_LIBDIR}/orrinda)
set(ORRINDA_INSTALL_PROGRAM_DIR ${ORRINDA_INSTALL_HOME}/program)

install(TARGETS orrinda lockpeek orrinda_scanreader RUNTIME DESTINATION ${ORRINDA_INSTALL_PROGRAM_DIR})
install(TARGETS orrinda_magick orrinda_exif orrinda_media orrinda_network
        LIBRARY DESTINATION ${ORRINDA_INSTALL_PROGRAM_DIR})
install(FILES ${ORRINDA_DB_TEMPLATE_DIR}/QF_desktop.mdb ${ORRINDA_DB_TEMPLATE_DIR}/QF_local.mdb
              ${ORRINDA_DB_TEMPLATE_DIR}/QF_desktop_v2.mdb
        DESTINATION ${ORRINDA_INSTALL_PROGRAM_DIR}/db)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/AppReg.dat ${CMAKE_CURRENT_BINARY_DIR}/Orrinda.ini
              ${CMAKE_CURRENT_BINARY_DIR}/oqf_holiday.csv ${_maker_lists}
              ${CMAKE_CURRENT_BINARY_DIR}/TrPrintPaperInfo.dat ${CMAKE_CURRENT_BINARY_DIR}/readme.txt
              ${CMAKE_CURRENT_BINARY_DIR}/SlideshowSample.bmp ${CMAKE_CURRENT_BINARY_DIR}/orrinda.png
        DESTINATION ${ORRINDA_INSTALL_PROGRAM_DIR})
# The folders the build draws into, whole: each holds only what the program reads.
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/HTML ${CMAKE_CURRENT_BINARY_DIR}/TrBkImage
                  ${CMAKE_CURRENT_BINARY_DIR}/bitmaps ${CMAKE_CURRENT_BINARY_DIR}/help
        DESTINATION ${ORRINDA_INSTALL_PROGRAM_DIR})
install(FILES ${ORRINDA_PICTURES_ALBUM}/QF_desktop.mdb DESTINATION ${ORRINDA_INSTALL_HOME}/oqf_pictures)

# The command the desktop and a shell start: a relative link, so the installed
# tree can be moved whole (a package's staging folder, DESTDIR).
file(RELATIVE_PATH _program_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ORRINDA_INSTALL_PROGRAM_DIR}/orrinda)
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(REMOVE \"\${_bin}/orrinda\")
  file(CREATE_LINK \"${_program_from_bin}\" \"\${_bin}/orrinda\" SYMBOLIC)
  message(STATUS \"Installing: \${_bin}/orrinda -> ${_program_from_bin}\")
")

# The desktop entry names the command and the themed icon, not paths: the
# desktop finds both on its own search paths.
orrinda_desktop_entry(${CMAKE_CURRENT_BINARY_DIR}/install/orrinda.desktop orrinda orrinda)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/orrinda.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hicolor/${_size}x${_size}/apps/orrinda.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop/com.tavrenco.Orrinda.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/install/com.tavrenco.Orrinda.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/com.tavrenco.Orrinda.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
