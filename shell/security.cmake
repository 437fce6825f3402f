# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# Users and passwords, the security settings and the change of role.
list(APPEND SHELL_CORE_SOURCES
    core/SecurityAdmin.cpp core/SecurityAdmin.h
    core/SecurityCodeRoles.cpp core/SecurityCodeRoles.h
)
list(APPEND SHELL_SOURCES
    UsersPasswords.cpp UsersPasswords.h
    security/CustSecurity.cpp security/CustSecurity.h
    security/SecurityCodeTabs.cpp security/SecurityCodeTabs.h
    security/Security.cpp security/Security.h
    security/RoleChange.cpp security/RoleChange.h
    security/SecurityInstall.cpp
)
