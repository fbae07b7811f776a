# Installation and the packages an office administrator installs, both made by CPack from this
# project: a Debian package on Linux (`cpack -G DEB`), an NSIS installer in the Windows build
# (`cpack -G NSIS`, makensis cross-builds it on Linux). The version is the project's.
include_guard(GLOBAL)
if(NOT TARGET tavorin OR NOT TARGET tavorin-db)
    return()
endif()

set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_VENDOR "Orlandis")
set(CPACK_PACKAGE_CONTACT "Orlandis <${TAVORIN_MAKER_MAIL_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Anwesenheitstafel für kleine Büros")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${TAVORIN_MAKER_WEB_ADDRESS}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
    install(TARGETS tavorin tavorin-db RUNTIME DESTINATION .)
    # Qt's German texts, which the program looks for in "translations" beside itself.
    if(EXISTS "${TAVORIN_QT_GERMAN}")
        install(FILES ${TAVORIN_QT_GERMAN} DESTINATION translations)
    endif()
    include(TavorinInstallerWindows)
else()
    include(GNUInstallDirs)
    set(packaging ${CMAKE_SOURCE_DIR}/packaging/linux)
    set(generated ${CMAKE_BINARY_DIR}/packaging)
    set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tavorin)

    # Debian wants the man page and the changelog compressed, without a time stamp.
    configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
    add_custom_command(OUTPUT ${generated}/tavorin.1.gz ${generated}/tavorin-db.1.gz
                              ${generated}/changelog.gz
        COMMAND gzip -9n -c ${packaging}/tavorin.1 > ${generated}/tavorin.1.gz
        COMMAND gzip -9n -c ${packaging}/tavorin-db.1 > ${generated}/tavorin-db.1.gz
        COMMAND gzip -9n -c ${generated}/changelog > ${generated}/changelog.gz
        DEPENDS ${packaging}/tavorin.1 ${packaging}/tavorin-db.1 ${generated}/changelog
        COMMENT "Compressing the man page and the changelog")
    add_custom_target(tavorin_package_docs ALL
        DEPENDS ${generated}/tavorin.1.gz ${generated}/tavorin-db.1.gz ${generated}/changelog.gz)

    install(TARGETS tavorin tavorin-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${packaging}/tavorin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging}/tavorin.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${generated}/tavorin.1.gz ${generated}/tavorin-db.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${packaging}/copyright ${generated}/changelog.gz DESTINATION ${docdir})
    # The machine-wide settings file the program reads (QSettings' system scope): a
    # configuration file of the package, so an upgrade keeps the office's DBPath.
    install(FILES ${packaging}/Tavorin.conf DESTINATION /etc/xdg/Orlandis)
    file(WRITE ${generated}/conffiles "/etc/xdg/Orlandis/Tavorin.conf\n")

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # CPack puts the summary first and indents each line; an empty line separates paragraphs.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "Jeder Mitarbeiter startet Tavorin; alle Kopien teilen eine Access-Datei\n(Jet 4), Tavdata.mdb, in einem freigegebenen Ordner, ohne Server. Tavorin\nzeigt, wer da ist und wer nicht, setzt den eigenen Status, schickt kurze\nNachrichten und verwaltet Mitarbeiter, Rechte und Statusarten.\n\ntavorin-db prüft, repariert und erstellt die Datei des Büros.")
    # The libraries from the binaries (dpkg-shlibdeps), and what Qt loads at run time: the
    # platform plugins, Qt's German texts and the font that stands in for Tahoma.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-crosextra-carlito")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${generated}/conffiles)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
endif()

include(CPack)
