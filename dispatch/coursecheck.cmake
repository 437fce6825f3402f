list(APPEND DISPATCH_SOURCES CourseRequirementCheck.cpp)
