# The Windows installer, made by CPack's NSIS generator from our own template
# (cmake/NSIS.template.in, found on the module path): Program Files, a Start-menu entry, an
# uninstaller under "Programme und Features", and the machine-wide DBPath.
include_guard(GLOBAL)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_FILE_NAME "Tavorin-Setup-${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tavorin)
set(CPACK_NSIS_PACKAGE_NAME Tavorin)
set(CPACK_NSIS_DISPLAY_NAME Tavorin)
# The help file belongs beside the program (F1 opens tavdata.chm in the program's folder); a
# build that has one names it here and the installer carries it.
set(TAVORIN_HELP_FILE "" CACHE FILEPATH "tavdata.chm to install beside the program (optional)")
if(TAVORIN_HELP_FILE)
    install(FILES ${TAVORIN_HELP_FILE} DESTINATION . RENAME tavdata.chm)
endif()
