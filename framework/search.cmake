# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# Record searches: sound-alike codes, the search form and look-up dialog, entity search forms.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/zbvMetaphone.cpp core/zbvMetaphone.h
    core/SearchTerms.cpp core/SearchTerms.h
    core/SearchCount.cpp core/SearchCount.h
    core/EntitySearchRules.cpp core/EntitySearchRules.h
)
list(APPEND FRAMEWORK_CORE_DEPENDS th_mask)
list(APPEND FRAMEWORK_SOURCES
    SearchFormReg.cpp SearchFormReg.h
    zbvDBLookupDlg.cpp zbvDBLookupDlg.h
    EntitySearchSupport.cpp EntitySearchSupport.h
    CustzbvTransSearch.cpp CustzbvTransSearch.h
    zbvTransSearch.cpp zbvTransSearch.h
    CustzbvGrievSearch.cpp CustzbvGrievSearch.h
    zbvGrievSearch.cpp zbvGrievSearch.h
    CustzbvDirectorySearch.cpp CustzbvDirectorySearch.h
    zbvDirectorySearch.cpp zbvDirectorySearch.h
    CustzbvEmployerSearch.cpp CustzbvEmployerSearch.h
    zbvEmployerSearch.cpp zbvEmployerSearch.h
    SearchFormClasses.cpp SearchFormClasses.h
)
