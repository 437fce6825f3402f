# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# The code-table editor and the field and object information dialogs.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/LookupEntryRules.cpp core/LookupEntryRules.h
)
list(APPEND FRAMEWORK_SOURCES
    CustLookupEntry.cpp CustLookupEntry.h
    LookupEntry.cpp LookupEntry.h
)
