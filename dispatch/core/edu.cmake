list(APPEND DISPATCH_CORE_SOURCES core/EducationRules.cpp core/ClassSchedule.cpp)
