# Warnings for the project's own targets only (third-party headers come in as system includes).
function(tavorin_warnings target)
    if(MSVC)
        # The sources are UTF-8 (German texts in literals); MSVC reads them so only when told.
        target_compile_options(${target} PRIVATE /W4 /utf-8 /EHsc /permissive-)
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wformat=2 -Werror=return-type -Werror)
    # GCC 12 reports false positives for strings and vectors moved through std::variant and for
    # inlined memcpy at -O1 and above (maybe-uninitialized on a variant's inactive member at
    # -O1); they stay warnings, not errors.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-free-nonheap-object -Wno-error=restrict
            -Wno-error=stringop-overread -Wno-error=array-bounds -Wno-error=stringop-overflow
            -Wno-error=maybe-uninitialized)
    endif()
endfunction()

# A static Qt for Windows links only its default platform plugin ("windows") into a program by
# itself; the headless runs under Wine need "offscreen" as well.
function(tavorin_qt_plugins target)
    if(WIN32 AND TARGET Qt6::QOffscreenIntegrationPlugin)
        qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    endif()
endfunction()

# A static Qt has no translations folder of its own; a Windows program looks for Qt's German
# texts in "translations" beside itself (from Debian's qt6-translations-l10n). The program and
# the tests that show Qt's dialogs get the file beside them.
set(TAVORIN_QT_GERMAN "/usr/share/qt6/translations/qtbase_de.qm" CACHE FILEPATH
    "Qt's German translation, put beside the Windows program")
function(tavorin_qt_german target)
    if(WIN32 AND EXISTS "${TAVORIN_QT_GERMAN}")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${target}>/translations"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TAVORIN_QT_GERMAN}"
                    "$<TARGET_FILE_DIR:${target}>/translations/")
    endif()
endfunction()

include(GoogleTest)

# One helper registers every test binary with CTest. Each GoogleTest case is an entry of its own
# (named binary.Suite.Case), so that long cases run side by side; the cases are listed when
# ctest starts. In a cross build each binary is one entry. A Qt Test binary holds one class and
# is one entry. WINDOW_MANAGER runs a Qt Test binary on a display of its own under openbox instead
# of headless.
# tavorin_add_test(NAME SOURCES ... LIBS ... [QT [WINDOW_MANAGER]])
function(tavorin_add_test name)
    cmake_parse_arguments(T "QT;WINDOW_MANAGER" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    tavorin_warnings(${name})
    target_compile_definitions(${name} PRIVATE
        TAVORIN_SHARED_DIR="${TAVORIN_SHARED_DIR}"
        TAVORIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
        TAVORIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(T_QT)
        target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
        tavorin_qt_plugins(${name})
        tavorin_qt_german(${name})
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        if(CMAKE_CROSSCOMPILING)
            # Under Wine the windows run on Wine's own platform (on the virtual display of
            # test.sh --windows; the offscreen platform of a Windows Qt draws no text), one test
            # at a time: a window of one test taking the focus would close another's popup menu.
            add_test(NAME ${name} COMMAND ${name})
            set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
        elseif(T_WINDOW_MANAGER)
            add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-window-manager.sh
                $<TARGET_FILE:${name}>)
            # One at a time, so that a display named by TAVORIN_TEST_DISPLAY is never wanted twice.
            set_tests_properties(${name} PROPERTIES RESOURCE_LOCK window_manager_display)
        else()
            add_test(NAME ${name} COMMAND ${name})
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        endif()
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
        if(CMAKE_CROSSCOMPILING)
            # Under an emulator (Wine) every process start costs a second: one entry per binary.
            add_test(NAME ${name} COMMAND ${name})
        else()
            gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST)
            set_property(TARGET ${name} PROPERTY TAVORIN_DISCOVERED_TESTS ON)
        endif()
    endif()
endfunction()

# One Qt Test binary per source file, each holding one class: a_b_test.cpp becomes
# PREFIX_a_b_tests (the prefix is left off when the file's name already begins with it).
# tavorin_add_qt_tests(PREFIX CLASSES file.cpp ... [SOURCES shared ...] LIBS ...)
function(tavorin_add_qt_tests prefix)
    cmake_parse_arguments(T "" "" "CLASSES;SOURCES;LIBS" ${ARGN})
    foreach(file ${T_CLASSES})
        get_filename_component(stem ${file} NAME_WE)
        string(REGEX REPLACE "_test$" "_tests" stem ${stem})
        if(stem MATCHES "^${prefix}_")
            set(name ${stem})
        else()
            set(name ${prefix}_${stem})
        endif()
        tavorin_add_test(${name} SOURCES ${file} ${T_SOURCES} LIBS ${T_LIBS} QT)
    endforeach()
endfunction()

# Tests that talk to the private PostgreSQL server of the ctest run: they wait for the fixture
# "pg" (pg_server_start before them, pg_server_stop once all of them are done) and find the
# server through TAVORIN_TEST_PG_DIR. Takes targets of tavorin_add_test (every case discovered in
# them) and names of single tests. Without libpq (Windows) it does nothing; the tests then skip.
# tavorin_needs_pg(TARGET_OR_TEST ...)
function(tavorin_needs_pg)
    if(NOT TAVORIN_PG_TESTS)
        return()
    endif()
    set(properties FIXTURES_REQUIRED pg
        ENVIRONMENT_MODIFICATION "TAVORIN_TEST_PG_DIR=set:${TAVORIN_PG_TEST_DIR}")
    foreach(item ${ARGN})
        set(discovered OFF)
        if(TARGET ${item})
            get_property(discovered TARGET ${item} PROPERTY TAVORIN_DISCOVERED_TESTS)
        endif()
        if(discovered)
            # The cases are known only when ctest lists them: a script of our own, run after
            # GoogleTest's in the target's folder, gives them the properties.
            get_target_property(dir ${item} SOURCE_DIR)
            get_target_property(binary_dir ${item} BINARY_DIR)
            set(script "${binary_dir}/${item}_needs_pg.cmake")
            file(WRITE "${script}"
                "if(${item}_TESTS)\n"
                "  set_tests_properties(\${${item}_TESTS} PROPERTIES FIXTURES_REQUIRED pg\n"
                "    ENVIRONMENT_MODIFICATION [==[TAVORIN_TEST_PG_DIR=set:${TAVORIN_PG_TEST_DIR}]==])\n"
                "endif()\n")
            set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
        else()
            set_tests_properties(${item} PROPERTIES ${properties})
        endif()
    endforeach()
endfunction()
