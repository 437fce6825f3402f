# The class form's attendance, evaluation set-up and evaluation pages and its reports.
list(APPEND DISPATCH_SOURCES
    ClassAttendanceGrid.cpp ClassAttendanceGrid.h
    ClassAttendancePage.cpp ClassAttendancePage.h
    ClassEvaluationPage.cpp ClassEvaluationPage.h
    ClassReportCommands.cpp ClassReportWriter.h)
# The stored roster and grades open in the main window's report wizard.
list(APPEND DISPATCH_DEPENDS th_reportwriter th_shell)
