# One helper per kind of target.

set(TH_WARNINGS -Wall -Wextra)

# th_add_library(<target> [CORE_ONLY] SOURCES ... [DEPENDS ...])
# A static library of ours. CORE_ONLY links Qt Core alone, so a widget include fails the build.
function(th_add_library target)
    cmake_parse_arguments(ARG "CORE_ONLY" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${TH_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    # Precompiled Qt headers: most of a unit's compile time is Qt's headers.
    if(ARG_CORE_ONLY)
        target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_DEPENDS})
        target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_core.h)
    else()
        target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_DEPENDS})
        target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_widgets.h)
    endif()
endfunction()

# th_add_subsystem(<folder> SOURCES ... [CORE_SOURCES ...] DEPENDS ...)
# Makes th_<folder> and, when CORE_SOURCES are given, th_<folder>_core (Qt Core only).
function(th_add_subsystem name)
    cmake_parse_arguments(ARG "" "" "SOURCES;CORE_SOURCES;DEPENDS;CORE_DEPENDS" ${ARGN})
    if(ARG_CORE_SOURCES)
        th_add_library(th_${name}_core CORE_ONLY SOURCES ${ARG_CORE_SOURCES} DEPENDS ${ARG_CORE_DEPENDS})
        list(APPEND ARG_DEPENDS th_${name}_core)
    endif()
    if(ARG_SOURCES)
        th_add_library(th_${name} SOURCES ${ARG_SOURCES} DEPENDS ${ARG_DEPENDS})
    elseif(ARG_CORE_SOURCES)
        # Only widget-free units so far: th_<folder> is the core library under its short name.
        add_library(th_${name} INTERFACE)
        target_link_libraries(th_${name} INTERFACE th_${name}_core ${ARG_DEPENDS})
    endif()
endfunction()

# th_add_test(<name> SOURCES ... [LIBS ...] [LABEL unit|db|ui|server] [TIMEOUT seconds])
# A Qt Test executable run by ctest, offscreen, with a time-out.
function(th_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${TH_WARNINGS})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TH_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
