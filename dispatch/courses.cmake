# The course requirements dialog, the course check's dialogs and the course data import form.
list(APPEND DISPATCH_SOURCES
    ManageCourseRequirements.cpp
    DispatchOverrideDialog.cpp
    CourseDataImport.cpp
    CourseInstall.cpp)
list(APPEND DISPATCH_DEPENDS th_shell_core)
