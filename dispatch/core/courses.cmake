# Course requirements by employer, vessel and rating, the member's courses against them, and the
# course data import: widget-free rules over the database.
list(APPEND DISPATCH_CORE_SOURCES
    core/CourseRequirements.cpp
    core/CourseCheck.cpp
    core/CourseImport.cpp)
list(APPEND DISPATCH_CORE_DEPENDS th_data_core th_framework_core)
