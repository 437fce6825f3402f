# Employer records: the employer form, its merge dialog, the contract wizard and the contacts'
# web-account editor.
list(APPEND ORGANISATION_SOURCES
    EmployerForm.cpp
    EmployerMerge.cpp
    ChangeContractDlg.cpp
    EmployerContactWebUserEditor.cpp
    EmployerInstall.cpp
)
list(APPEND ORGANISATION_DEPENDS th_members th_shell th_online)
# The main window's header and the name helpers both declare the header-type enumeration.
set_source_files_properties(EmployerForm.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
