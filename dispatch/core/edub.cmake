# Class attendance, evaluations with their double entry, and the class reports' layouts: the
# widget-free units.
list(APPEND DISPATCH_CORE_SOURCES
    core/ClassAttendance.cpp core/ClassAttendance.h
    core/ClassEvaluation.cpp core/ClassEvaluation.h
    core/ClassReportLayout.cpp core/ClassReportLayout.h)
