# The maker's details that the About dialog shows: settings of the build, not of the program.
# The defaults are placeholders under the reserved .example domain; a release sets its own:
#   cmake -DTAVORIN_MAKER_WEB_ADDRESS=www.example.org -DTAVORIN_MAKER_MAIL_ADDRESS=info@example.org
include_guard(GLOBAL)

set(TAVORIN_MAKER_WEB_ADDRESS "www.orlandis.example" CACHE STRING
    "Web address of the maker, shown and opened by the About dialog")
set(TAVORIN_MAKER_MAIL_ADDRESS "info@orlandis.example" CACHE STRING
    "Mail address of the maker, shown by the About dialog and opened with Mailto:")
set(TAVORIN_MAKER_NOTICE "© Orlandis. Alle Rechte vorbehalten." CACHE STRING
    "The maker's notice line of the About dialog")

# For the target that compiles app/about_dialog.cpp.
function(tavorin_maker_definitions target)
    target_compile_definitions(${target} PRIVATE
        TAVORIN_MAKER_WEB_ADDRESS="${TAVORIN_MAKER_WEB_ADDRESS}"
        TAVORIN_MAKER_MAIL_ADDRESS="${TAVORIN_MAKER_MAIL_ADDRESS}"
        TAVORIN_MAKER_NOTICE="${TAVORIN_MAKER_NOTICE}")
endfunction()
