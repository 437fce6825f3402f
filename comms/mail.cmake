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

list(APPEND COMMS_CORE_DEPENDS th_platform_modules)
# The MIME writer is a module loaded by the first message written: only it sees GMime's headers
# (GLib's clash with Qt's keywords) and links GMime, which the program then does not map at start.
th_add_module(mime SOURCES core/GMimeWriter.cpp core/MimeWriterModule.h
    LIBS PkgConfig::GMIME USED_BY th_comms_core)
