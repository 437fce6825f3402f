# Registration, job requests, dispatch, port relief and the vessel look-up: the dialogs.
list(APPEND DISPATCH_SOURCES
    DispatchDialogSupport.cpp DispatchDialogSupport.h
    RegistrationDetail.cpp RegistrationDetail.h
    JobRequestDlg.cpp JobRequestDlg.h
    DispatchMember.cpp DispatchMember.h
    ProDispatch.cpp ProDispatch.h
    EmployerVesselLookup.cpp EmployerVesselLookup.h
    DispatchInstall.cpp DispatchInstall.h)
list(APPEND DISPATCH_DEPENDS th_members th_shell_core)
