# The mail component, desktop and file methods and the e-mail forms.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)

list(APPEND COMMS_CORE_SOURCES
    core/MailTypes.h
    core/MailMessage.cpp core/MailMessage.h
    core/MailUtils.cpp core/MailUtils.h
)
list(APPEND COMMS_SOURCES
    zbvSendMail.cpp zbvSendMail.h
    EMailCreation.cpp EMailCreation.h
    CustzbvEmail.cpp CustzbvEmail.h
    CustYvqEmail.cpp CustYvqEmail.h
    zbvEMail.cpp zbvEMail.h
    CustYvqAutoEmail.cpp CustYvqAutoEmail.h
    MailServices.cpp MailServices.h
)
# The main window's hook for the mail header defaults.
list(APPEND COMMS_DEPENDS th_shell)
# The member features' e-mail slots are filled here.
list(APPEND COMMS_DEPENDS th_members_core)

# Only the MIME writer sees GMime's headers (GLib's clash with Qt's keywords, and its
# definitions would spoil the precompiled headers of every other unit); the library links it.
set_source_files_properties(core/MailMessage.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
    INCLUDE_DIRECTORIES "${GMIME_INCLUDE_DIRS}"
    COMPILE_OPTIONS "${GMIME_CFLAGS_OTHER}")
function(_th_comms_link_gmime)
    target_link_libraries(th_comms_core PRIVATE $<LINK_ONLY:PkgConfig::GMIME>)
endfunction()
cmake_language(DEFER CALL _th_comms_link_gmime)
