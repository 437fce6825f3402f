# One helper per kind of target.

option(TH_WERROR "Treat compiler warnings as errors (CI turns this on)" OFF)
option(TH_UNITY_BUILD "Compile each library's units in batches (fewer compiler runs)" ON)
# 0: one batch per library. A second batch parsed the library's headers and instantiated its
# templates a second time (framework_core: 39 CPU seconds in batches of 32 and 16, 26 in one).
set(TH_UNITY_BATCH_SIZE 0 CACHE STRING "Units per batch of a unity build (0: one per library)")
# Units compiled on their own in a unity build: each has a file-local name that another unit of
# its library uses too (paths from the source root).
set(TH_UNITY_SKIP
    controls/core/LookupSelectRules.cpp
    framework/DetailEntry.cpp
    querytool/kqbParam.cpp
)

# Linking is a large share of the build (one executable per test group): lld links these
# executables several times faster than the default linker.
find_program(TH_LLD ld.lld)
if(TH_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# moc reads our headers only, none of which a build step generates: a target's moc need not wait
# until the libraries it links are built, so both cores stay busy from the start.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

set(TH_WARNINGS -Wall -Wextra -Wshadow)
if(TH_WERROR)
    list(APPEND TH_WARNINGS -Werror)
endif()

# Qt Test defines each test's build and source folder, which no test here asks for. Taken out of
# its interface, one precompiled header serves every test, and a clone in another folder hits the
# compiler cache (the folders were on every test unit's command line, which the cache hashes).
get_target_property(_th_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _th_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${_th_test_definitions})
set(TH_TEST_OPTIONS)
# The tests' own code (and their precompiled header, whose flags must match) is optimised less than
# the program: their batches are the largest units, -O2 nearly doubles their compile time, and a
# test's time goes to the program's code and the database, which keep the build type's level.
set(TH_TEST_OPTIMIZATION -O1 CACHE STRING "Optimisation of the tests' own code in a Release build")
if(TH_TEST_OPTIMIZATION)
    list(APPEND TH_TEST_OPTIONS $<$<CONFIG:Release>:${TH_TEST_OPTIMIZATION}>)
endif()

# Shared precompiled headers: one with Qt Core and one with Qt Widgets, each also in a variant
# with Qt Test for the tests. Every library and test reuses the one that fits its Qt modules
# instead of compiling a header of its own, which used to cost as much as several units per
# target. Their flags must match the targets that reuse them (GCC rejects the header otherwise,
# -Winvalid-pch says so).
function(_th_add_pch_target target)
    add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_compile_options(${target} PRIVATE ${TH_WARNINGS})
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
endfunction()
if(NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    set(_th_pch ${PROJECT_SOURCE_DIR}/cmake)
    _th_add_pch_target(th_pch_core HEADERS ${_th_pch}/pch_core.h LIBS Qt6::Core)
    _th_add_pch_target(th_pch_widgets HEADERS ${_th_pch}/pch_widgets.h
        LIBS Qt6::Core Qt6::Gui Qt6::Widgets)
    # Qt Test's header changes with Qt Network, which the data layer brings to most tests: every
    # test links it, so one header fits them all.
    _th_add_pch_target(th_pch_test_core HEADERS ${_th_pch}/pch_core.h ${_th_pch}/pch_test.h
        LIBS Qt6::Core Qt6::Network Qt6::Test)
    _th_add_pch_target(th_pch_test_widgets
        HEADERS ${_th_pch}/pch_widgets.h ${_th_pch}/pch_test.h
        LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test)
    target_compile_options(th_pch_test_core PRIVATE ${TH_TEST_OPTIONS})
    target_compile_options(th_pch_test_widgets PRIVATE ${TH_TEST_OPTIONS})
endif()

# _th_links_widgets(<result> <libraries>...): true when any of them brings in Qt Widgets.
function(_th_links_widgets result)
    foreach(lib IN LISTS ARGN)
        if(lib MATCHES "^Qt6::(Widgets|Gui|PrintSupport)$")
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
        if(lib MATCHES "^th_" AND TARGET ${lib})
            get_target_property(widgets ${lib} TH_WIDGETS)
            if(widgets)
                set(${result} TRUE PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

# _th_use_pch(<target> <widgets> [TEST]): reuse the shared precompiled header that fits.
function(_th_use_pch target widgets)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        return()
    endif()
    set(name th_pch)
    if("TEST" IN_LIST ARGN)
        string(APPEND name _test)
    endif()
    if(widgets)
        string(APPEND name _widgets)
    else()
        string(APPEND name _core)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${name})
endfunction()

# The data layer's suites that scripts/test.sh runs a second time with every database on the test
# server (TH_TEST_ON_SERVER=1), so what several workstations do is tested on the engine they use.
# Not tst_login_database: it relies on the embedded engine trusting any user name; the login
# against real server accounts is tst_login_server.
set(TH_MULTIUSER_TESTS
    tst_sql_provider
    tst_facade_datasets
    tst_clientbase_zbvquery
    tst_clientbase_clientdataset
    tst_sqldatasets_dataset
    tst_sqldatasets_updater
    tst_writer_sqlwriter
)

# th_add_library(<target> [CORE_ONLY] SOURCES ... [DEPENDS ...])
# A static library of ours. CORE_ONLY links Qt Core alone, so a widget include fails the build.
function(th_add_library target)
    cmake_parse_arguments(ARG "CORE_ONLY" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${TH_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_CORE_ONLY)
        target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_DEPENDS})
        set(widgets FALSE)
    else()
        target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_DEPENDS})
        set(widgets TRUE)
    endif()
    set_target_properties(${target} PROPERTIES TH_WIDGETS ${widgets}
        AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc-lean.sh)
    _th_use_pch(${target} ${widgets})
    if(TH_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TH_UNITY_BATCH_SIZE})
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            # A class of a unit may hold a helper of the unit's unnamed namespace; in a batch the
            # unit is an included file, which GCC takes for a header and warns about.
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
        foreach(source IN LISTS ARG_SOURCES)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                OUTPUT_VARIABLE full)
            file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${full})
            if(path IN_LIST TH_UNITY_SKIP)
                set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
        # The moc collection joins the last batch, where the library's headers it includes are
        # already read: compiled on its own it parsed them all a second time.
        set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
        set(collection ${CMAKE_CURRENT_BINARY_DIR}/${target}_mocs.cpp)
        file(CONFIGURE OUTPUT ${collection} CONTENT "#include \"${mocs}\"\n")
        set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
        set_source_files_properties(${collection} PROPERTIES SKIP_AUTOGEN ON)
        target_sources(${target} PRIVATE ${collection})
    endif()
endfunction()

# th_unit_definitions(<target> <definition>... [INCLUDES <folder>...]): what one unit of a library
# needs (the name of a library it loads at run time, the version), given to the whole library: a
# source with definitions or include folders of its own compiles outside the library's batch,
# which cost it a parse of the library's headers and the precompiled header's load. Include
# folders the compiler searches anyway are left out. Applied at the end of the calling folder, so
# the group files can name a library that their CMakeLists.txt makes later.
function(th_unit_definitions target)
    cmake_parse_arguments(ARG "" "" "INCLUDES" ${ARGN})
    list(REMOVE_ITEM ARG_INCLUDES ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _th_apply_unit_definitions [[${target}]] \
        [[${ARG_UNPARSED_ARGUMENTS}]] [[${ARG_INCLUDES}]])")
endfunction()
function(_th_apply_unit_definitions target definitions includes)
    target_compile_definitions(${target} PRIVATE ${definitions})
    if(includes)
        target_include_directories(${target} PRIVATE ${includes})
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
        _th_links_widgets(widgets ${ARG_DEPENDS})
        set_target_properties(th_${name} PROPERTIES TH_WIDGETS ${widgets})
    endif()
endfunction()

# th_add_executable(<target> SOURCES ... [LIBS ...] [TEST])
# A program of ours (the application, tools, samples to look at, tests).
function(th_add_executable target)
    cmake_parse_arguments(ARG "TEST" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${TH_WARNINGS})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    _th_links_widgets(widgets ${ARG_LIBS})
    if(ARG_TEST)
        target_compile_options(${target} PRIVATE ${TH_TEST_OPTIONS})
        _th_use_pch(${target} ${widgets} TEST)
    else()
        _th_use_pch(${target} ${widgets})
    endif()
    # A program's units include their own moc output, which leaves the moc collection empty: a
    # precompiled header would take longer to load than that unit takes to compile.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Our moc (see cmake/moc-lean.sh.in): Qt's own include folders left out, Qt's QObject and gadget
# classes read from one small header made here instead.
set(_th_qt_headers)
foreach(module Core Gui Widgets PrintSupport Network Test)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS dirs)
        if(dir MATCHES "/Qt${module}$")
            file(GLOB headers "${dir}/*.h")
            list(APPEND _th_qt_headers ${headers})
        endif()
    endforeach()
endforeach()
execute_process(COMMAND awk -f ${PROJECT_SOURCE_DIR}/cmake/moc-qt-classes.awk ${_th_qt_headers}
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/moc-qt-classes.h.new RESULT_VARIABLE _th_failed)
if(_th_failed)
    message(FATAL_ERROR "Qt's classes for moc could not be listed (awk)")
endif()
# Rewritten only when it changes: every moc run depends on it.
file(COPY_FILE ${PROJECT_BINARY_DIR}/moc-qt-classes.h.new ${PROJECT_BINARY_DIR}/moc-qt-classes.h
    ONLY_IF_DIFFERENT)
set(TH_MOC_QT_CLASSES ${PROJECT_BINARY_DIR}/moc-qt-classes.h)
get_target_property(_th_moc Qt6::moc IMPORTED_LOCATION)
if(NOT _th_moc)
    get_target_property(_th_moc Qt6::moc IMPORTED_LOCATION_RELEASE)
endif()
set(TH_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(TH_BINARY_DIR ${PROJECT_BINARY_DIR})
set(TH_MOC ${_th_moc})
configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-lean.sh.in ${PROJECT_BINARY_DIR}/moc-lean.sh
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

option(TH_TEST_GROUPS "Build the tests of each tests folder into one executable" ON)
set(TH_TEST_UNITY_BATCH_SIZE 0 CACHE STRING
    "Test sources per batch of a test group's unity build (0: one per group)")

# _th_test_target(<target> ...): what every test executable gets.
function(_th_test_target target)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc-lean.sh)
    target_link_libraries(${target} PRIVATE th_testmain)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # A test class may hold a helper of its file's unnamed namespace; in a batch the file is
        # an included one, which GCC would take for a header.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        # Without the precompiled test header its macros still have to come first.
        target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/pch_test.h)
    endif()
endfunction()

# _th_make_test_group(): the executable of a tests folder, made once the folder's list is read
# (th_add_test collected its tests). Its sources are compiled in batches.
function(_th_make_test_group)
    get_property(group DIRECTORY PROPERTY TH_GROUP_NAME)
    get_property(sources DIRECTORY PROPERTY TH_GROUP_SOURCES)
    get_property(libs DIRECTORY PROPERTY TH_GROUP_LIBS)
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES libs)
    th_add_executable(${group} SOURCES ${sources} LIBS Qt6::Test Qt6::Network ${libs} TEST)
    _th_test_target(${group})
    if(TH_UNITY_BUILD)
        set_target_properties(${group} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TH_TEST_UNITY_BATCH_SIZE})
    endif()
endfunction()

# th_add_test(<name> SOURCES ... [LIBS ...] [LABEL unit|db|ui|server] [TIMEOUT seconds]
#             [STANDALONE])
# A Qt Test class run by ctest as test <name>, offscreen, with a time-out. Tests of one folder
# share one executable (th_tests_<folder>, run as `th_tests_<folder> <source base name>`); STANDALONE gives the test an executable <name> of its own (for a
# source built twice with different definitions). Tests named in TH_MULTIUSER_TESTS also get the
# label `multiuser`: scripts/test.sh runs them a second time with their databases on the test
# server.
function(th_add_test name)
    cmake_parse_arguments(ARG "STANDALONE" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # Sanitized code runs several times slower; the limits still catch a test that hangs.
    if(TH_SANITIZE)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
    endif()
    set(labels ${ARG_LABEL})
    if(name IN_LIST TH_MULTIUSER_TESTS)
        list(APPEND labels multiuser)
    endif()
    if(ARG_STANDALONE OR NOT TH_TEST_GROUPS)
        th_add_executable(${name} SOURCES ${ARG_SOURCES} LIBS Qt6::Test Qt6::Network ${ARG_LIBS} TEST)
        _th_test_target(${name})
        set(command ${name})
    else()
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
        string(REGEX REPLACE "/tests$" "" folder "${folder}")
        string(REPLACE "/" "_" folder "${folder}")
        set(group th_tests_${folder})
        get_property(started DIRECTORY PROPERTY TH_GROUP_STARTED)
        if(NOT started)
            set_property(DIRECTORY PROPERTY TH_GROUP_STARTED TRUE)
            set_property(DIRECTORY PROPERTY TH_GROUP_NAME ${group})
            cmake_language(DEFER CALL _th_make_test_group)
        endif()
        foreach(source IN LISTS ARG_SOURCES)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                OUTPUT_VARIABLE full)
            set_property(DIRECTORY APPEND PROPERTY TH_GROUP_SOURCES ${full})
        endforeach()
        set_property(DIRECTORY APPEND PROPERTY TH_GROUP_LIBS ${ARG_LIBS})
        list(GET ARG_SOURCES 0 first)
        get_filename_component(registered ${first} NAME_WE)
        set(command ${group} ${registered})
    endif()
    add_test(NAME ${name} COMMAND ${command})
    # ctest starts the costliest tests first; without the times of an earlier run (a fresh
    # clone) the time-out is the best guess, so the long window sweeps do not start last and
    # run on alone at the end.
    set_tests_properties(${name} PROPERTIES
        LABELS "${labels}"
        TIMEOUT ${ARG_TIMEOUT}
        COST ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TH_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# th_add_test_build_target(): th_test_build, every target of the tree but the benchmarks and the
# sample programs (*_sample, windows to look at on screen). It is what scripts/test.sh builds: no
# test runs those, and the benchmarks are many units (scripts/bench.sh builds them). Called once
# the whole tree is read.
function(_th_collect_targets dir result)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        if(NOT sub STREQUAL "${PROJECT_SOURCE_DIR}/bench")
            _th_collect_targets(${sub} more)
            list(APPEND targets ${more})
        endif()
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()
function(th_add_test_build_target)
    _th_collect_targets(${PROJECT_SOURCE_DIR} targets)
    add_custom_target(th_test_build)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded AND NOT target MATCHES "_sample$")
            add_dependencies(th_test_build ${target})
        endif()
    endforeach()
endfunction()
