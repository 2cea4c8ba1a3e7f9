# Shared build settings for every target of the project.

add_library(tavrik_warnings INTERFACE)
target_compile_options(tavrik_warnings INTERFACE -Wall -Wextra -Wshadow)
if(TAVRIK_WERROR)
    target_compile_options(tavrik_warnings INTERFACE -Werror)
endif()
# GCC warns of a class with linkage that holds or derives from an anonymous-namespace type when
# the class is defined in an included file: the sources of a unity unit are included files, so
# every test fixture in an anonymous namespace would be reported, each defined once all the same.
if(TAVRIK_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tavrik_warnings INTERFACE -Wno-subobject-linkage)
endif()
target_compile_definitions(tavrik_warnings INTERFACE
    QT_NO_KEYWORDS_FOR_SLOTS QT_USE_QSTRINGBUILDER QT_NO_CAST_FROM_BYTEARRAY
    $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

# Precompiled headers: a short list of what nearly every file includes. The module umbrellas
# (<QtCore>, <QtWidgets>) would give 250-350 MB per target and fill the disk of a small machine.
set(TAVRIK_PCH_CORE <QString> <QStringList> <QVariant> <QList> <QHash> <QDateTime> <QObject>
    <memory> <vector> <functional>)
set(TAVRIK_PCH_UI ${TAVRIK_PCH_CORE} <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton>
    <QBoxLayout>)

# The layer order: each library's rank. A library links only libraries of a lower rank (checked
# by tavrik_check_layers), so the libraries of one rank are siblings that never link each other,
# and no chain of links can come back to where it began. A library's sources may include, by a
# quoted path, only headers of the folders of the libraries it links (its whole link closure).
# The ranks leave gaps: a subsystem of its own takes a rank of ten, its windows' library a few
# above it. 110-129 are kept for treasury/ and accounting/ (subsystems 8 and 9), which need
# the persons and their detail accounts below them and are needed by the counter above. The
# accounting core (the voucher tables and their posting) sits at 55, under database/, whose
# procedures post vouchers, and the windows the documents' editors open with typed arguments
# (the account-party picker, the voucher articles of an operation) at 75, between the main
# window they register with and the editors.
set(TAVRIK_RANKS
    "10 tavrik_base"
    "20 tavrik_win"
    "21 tavrik_win_ui"
    "30 tavrik_common"
    "31 tavrik_common_ui"
    "40 tavrik_db"
    "50 tavrik_station tavrik_report tavrik_platform_ui tavrik_net tavrik_workbook"
    "51 tavrik_report_ui tavrik_platform_ui_widgets"
    "55 tavrik_accounting"
    "60 tavrik_database tavrik_app_report_store"
    "61 tavrik_tax_middleware"
    "65 tavrik_rules"
    "70 tavrik_app tavrik_app_report_demo"
    "71 tavrik_app_report"
    "72 tavrik_app_report_ui"
    "73 tavrik_app_ui"
    "75 tavrik_accounting_ui"
    "80 tavrik_goods"
    "82 tavrik_goods_ui"
    "90 tavrik_documents"
    "92 tavrik_documents_ui"
    "100 tavrik_persons"
    "102 tavrik_persons_ui"
    "110 tavrik_treasury"
    "112 tavrik_treasury_ui"
    "120 tavrik_accounting_vouchers_ui"
    "130 tavrik_devices"
    "131 tavrik_devices_scales"
    "132 tavrik_devices_ui"
    "140 tavrik_exchange"
    "141 tavrik_exchange_ui"
    "150 tavrik_retail"
    "151 tavrik_retail_report"
    "152 tavrik_retail_ui"
    "200 tavrik_program")
# Links that the order allows although they go to an equal or higher rank, each as
# "<library>><linked library>" with the reason beside it. None is needed today.
set(TAVRIK_RANK_EXCEPTIONS "")

function(_tavrik_rank_of target out)
    foreach(row IN LISTS TAVRIK_RANKS)
        string(REPLACE " " ";" row "${row}")
        list(POP_FRONT row rank)
        if(target IN_LIST row)
            set(${out} ${rank} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# tavrik_add_library(<target> [UI] SOURCES ... LINK ...)
# A core library links Qt Core, Sql and Network only; a UI library may use widgets. A library
# without sources holds headers only (an interface library). Its rank comes from TAVRIK_RANKS.
function(tavrik_add_library target)
    cmake_parse_arguments(A "UI" "" "SOURCES;LINK" ${ARGN})
    _tavrik_rank_of(${target} rank)
    if(rank STREQUAL "")
        message(FATAL_ERROR "library ${target} has no rank: give it one in TAVRIK_RANKS "
            "(cmake/Tavrik.cmake), above every library it links")
    endif()
    if(NOT A_SOURCES)
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${A_LINK} Qt6::Core)
        set_target_properties(${target} PROPERTIES TAVRIK_RANK ${rank}
            TAVRIK_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
        set_property(GLOBAL APPEND PROPERTY TAVRIK_CORE_LIBRARIES ${target})
        return()
    endif()
    if(TAVRIK_SHARED_LIBS)
        add_library(${target} SHARED ${A_SOURCES})
    else()
        add_library(${target} STATIC ${A_SOURCES})
    endif()
    set_target_properties(${target} PROPERTIES TAVRIK_RANK ${rank}
        TAVRIK_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_LINK} PRIVATE tavrik_warnings)
    if(A_UI)
        target_link_libraries(${target} PUBLIC Qt6::Widgets)
        set_property(GLOBAL APPEND PROPERTY TAVRIK_UI_LIBRARIES ${target})
        if(TAVRIK_PCH)
            target_precompile_headers(${target} PRIVATE ${TAVRIK_PCH_UI})
        endif()
    else()
        target_link_libraries(${target} PUBLIC Qt6::Core)
        if(TAVRIK_PCH)
            target_precompile_headers(${target} PRIVATE ${TAVRIK_PCH_CORE})
        endif()
        set_property(GLOBAL APPEND PROPERTY TAVRIK_CORE_LIBRARIES ${target})
    endif()
endfunction()

# The libraries one target names in its own links (an imported target's interface only);
# public_only: only those it passes on to whoever links it.
function(_tavrik_own_links t public_only out)
    set(deps "")
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
        list(APPEND deps ${iface})
    endif()
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    if(NOT public_only AND NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(own ${t} LINK_LIBRARIES)
        if(own)
            list(APPEND deps ${own})
        endif()
    endif()
    set(links "")
    foreach(d IN LISTS deps)
        if(d MATCHES "^\\$<LINK_ONLY:(.*)>$")
            if(NOT public_only)
                list(APPEND links ${CMAKE_MATCH_1})
            endif()
        elseif(d MATCHES "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$")
            list(APPEND links ${CMAKE_MATCH_1})
        elseif(NOT d MATCHES "^\\$<")
            list(APPEND links ${d})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES links)
    set(${out} ${links} PARENT_SCOPE)
endfunction()

# The libraries a target links, followed through our own targets and imported ones.
# public_only: only what the target passes on to those who link it (its interface).
function(_tavrik_link_closure target public_only out)
    set(seen "")
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo t)
        if(NOT TARGET ${t} OR t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(alias ${t} ALIASED_TARGET)
        if(alias)
            list(APPEND todo ${alias})
            continue()
        endif()
        _tavrik_own_links(${t} ${public_only} deps)
        list(APPEND todo ${deps})
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Core libraries hold rules and data access. The check walks each core library's whole link
# closure, private links included (a static library's private links travel up to whoever links
# it): none may reach Qt Widgets or a UI library, and none but the report kind (the engine and
# the report support, which draw) may reach Qt Gui or the report kind itself.
# The company-year module holds the report support through an interface the program layer
# fills (app/ReportService.h), so no core library is exempt but the report kind.
set(TAVRIK_REPORT_KIND tavrik_report tavrik_app_report tavrik_retail_report)
function(tavrik_check_layers)
    get_property(core GLOBAL PROPERTY TAVRIK_CORE_LIBRARIES)
    get_property(ui GLOBAL PROPERTY TAVRIK_UI_LIBRARIES)
    foreach(lib IN LISTS core)
        _tavrik_link_closure(${lib} FALSE all)
        list(REMOVE_ITEM all ${lib})
        foreach(u IN LISTS ui)
            if(u IN_LIST all)
                message(FATAL_ERROR "core library ${lib} links the UI library ${u}")
            endif()
        endforeach()
        if(Qt6::Widgets IN_LIST all OR Qt6::WidgetsPrivate IN_LIST all)
            message(FATAL_ERROR "core library ${lib} links Qt Widgets")
        endif()
        if(lib IN_LIST TAVRIK_REPORT_KIND)
            continue()
        endif()
        foreach(r IN LISTS TAVRIK_REPORT_KIND)
            if(r IN_LIST all)
                message(FATAL_ERROR "core library ${lib} links the report library ${r}")
            endif()
        endforeach()
        if(Qt6::Gui IN_LIST all OR Qt6::GuiPrivate IN_LIST all)
            message(FATAL_ERROR "core library ${lib} links Qt Gui")
        endif()
    endforeach()
    set(libs ${core} ${ui})
    _tavrik_check_ranks("${libs}" rank_errors)
    _tavrik_check_includes("${libs}" include_errors)
    set(errors ${rank_errors} ${include_errors})
    if(errors)
        # One unwrapped line each, to be read and searched whole.
        foreach(e IN LISTS errors)
            message(NOTICE "layer order: ${e}")
        endforeach()
        message(FATAL_ERROR "the layer order (TAVRIK_RANKS in cmake/Tavrik.cmake) refuses the links "
            "and includes above")
    endif()
endfunction()

# Every link of a ranked library goes to a lower rank, unless TAVRIK_RANK_EXCEPTIONS names it.
function(_tavrik_check_ranks libs out)
    set(errors "")
    foreach(lib IN LISTS libs)
        get_target_property(rank ${lib} TAVRIK_RANK)
        _tavrik_own_links(${lib} FALSE links)
        foreach(d IN LISTS links)
            if(NOT TARGET ${d})
                continue()
            endif()
            get_target_property(alias ${d} ALIASED_TARGET)
            if(alias)
                set(d ${alias})
            endif()
            get_target_property(drank ${d} TAVRIK_RANK)
            if(NOT drank OR drank LESS rank OR "${lib}>${d}" IN_LIST TAVRIK_RANK_EXCEPTIONS)
                continue()
            endif()
            _tavrik_link_closure(${d} FALSE back)
            if(lib IN_LIST back)
                list(APPEND errors "${lib} links ${d}, which links ${lib} back: a cycle")
            else()
                string(CONCAT e "${lib} (rank ${rank}) links ${d} (rank ${drank}): a library links "
                    "only libraries of a lower rank")
                list(APPEND errors "${e}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${errors}" PARENT_SCOPE)
endfunction()

# The folders, relative to the project, that hold a library's sources (its declaring folder for
# an interface library); `files`: its sources inside the project.
function(_tavrik_library_folders lib out files_out)
    set(folders "")
    set(files "")
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(srcs ${lib} SOURCES)
        get_target_property(dir ${lib} SOURCE_DIR)
        foreach(s IN LISTS srcs)
            if(s MATCHES "^\\$<")
                continue()
            endif()
            get_filename_component(s ${s} ABSOLUTE BASE_DIR ${dir})
            string(FIND "${s}" "${PROJECT_BINARY_DIR}/" in_build)
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${s})
            if(NOT in_build EQUAL 0 AND NOT rel MATCHES "^\\.\\./")
                list(APPEND files ${rel})
                get_filename_component(f ${rel} DIRECTORY)
                list(APPEND folders ${f})
            endif()
        endforeach()
    endif()
    if(NOT folders)
        get_target_property(dir ${lib} TAVRIK_FOLDER)
        file(RELATIVE_PATH f ${PROJECT_SOURCE_DIR} ${dir})
        list(APPEND folders ${f})
    endif()
    list(REMOVE_DUPLICATES folders)
    set(${out} ${folders} PARENT_SCOPE)
    set(${files_out} ${files} PARENT_SCOPE)
endfunction()

# A quoted include of a project library's folder ("documents/Kardex.h") is refused in a file of
# a library that does not link that library, directly or further down. A header is checked for
# the libraries whose sources share its folder.
function(_tavrik_check_includes libs out)
    set(errors "")
    set(all_folders "")
    foreach(lib IN LISTS libs)
        _tavrik_library_folders(${lib} folders files)
        set(folders_${lib} ${folders})
        set(files_${lib} ${files})
        foreach(f IN LISTS folders)
            string(MAKE_C_IDENTIFIER "${f}" key)
            list(APPEND owners_${key} ${lib})
            list(APPEND all_folders ${f})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES all_folders)
    foreach(lib IN LISTS libs)
        _tavrik_link_closure(${lib} FALSE closure)
        set(allowed_${lib} "")
        foreach(l IN LISTS closure)
            if(l IN_LIST libs)
                list(APPEND allowed_${lib} ${folders_${l}})
            endif()
        endforeach()
    endforeach()
    # Each file with the libraries it is checked for: a source for its own, a header for every
    # owner of its folder.
    set(checked "")
    foreach(lib IN LISTS libs)
        foreach(file IN LISTS files_${lib})
            if(file MATCHES "\\.(cpp|c|h)$")
                string(MAKE_C_IDENTIFIER "${file}" fkey)
                list(APPEND for_${fkey} ${lib})
                list(APPEND checked ${file})
            endif()
        endforeach()
    endforeach()
    foreach(f IN LISTS all_folders)
        string(MAKE_C_IDENTIFIER "${f}" key)
        file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${f}/*.h)
        foreach(h IN LISTS headers)
            string(MAKE_C_IDENTIFIER "${h}" fkey)
            list(APPEND for_${fkey} ${owners_${key}})
            list(APPEND checked ${h})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES checked)
    foreach(file IN LISTS checked)
        string(MAKE_C_IDENTIFIER "${file}" fkey)
        set(allowed "")
        foreach(l IN LISTS for_${fkey})
            list(APPEND allowed ${allowed_${l}})
        endforeach()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${file})
        file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "\"([^\"]*)/[^\"/]*\"")
                continue()
            endif()
            # The most specific project folder that holds the included header.
            set(d ${CMAKE_MATCH_1})
            set(owner "")
            while(d)
                if(d IN_LIST all_folders)
                    set(owner ${d})
                    break()
                endif()
                get_filename_component(d "${d}" DIRECTORY)
            endwhile()
            if(owner AND NOT owner IN_LIST allowed)
                string(MAKE_C_IDENTIFIER "${owner}" key)
                list(JOIN owners_${key} ", " who)
                list(JOIN for_${fkey} ", " mine)
                string(STRIP "${line}" line)
                string(CONCAT e "${file}: ${line}: ${owner}/ belongs to ${who}, which ${mine} "
                    "does not link")
                list(APPEND errors "${e}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${errors}" PARENT_SCOPE)
endfunction()

# The libraries that own schema steps, procedures or demo steps, or that the program installs
# into a module (the report support), each with its register or install call.
set(TAVRIK_REGISTERING_LIBRARIES
    "tavrik_database|database/Registration.h|tavrik::database::registerDatabase"
    "tavrik_accounting|accounting/Registration.h|tavrik::accounting::registerAccounting"
    "tavrik_goods|goods/Registration.h|tavrik::goods::registerGoods"
    "tavrik_documents|documents/Registration.h|tavrik::documents::registerDocuments"
    "tavrik_persons|persons/Registration.h|tavrik::persons::registerPersons"
    "tavrik_devices|devices/Registration.h|tavrik::devices::registerDevices"
    "tavrik_treasury|treasury/Registration.h|tavrik::treasury::registerTreasury"
    "tavrik_retail|retail/Registration.h|tavrik::retail::registerRetail"
    "tavrik_app_report_demo|app/report/ReportDemo.h|tavrik::app::registerReportDemo"
    "tavrik_app_report|app/report/ReportSupport.h|tavrik::app::installReportSupport")

# A test program's composition: tavrik::test::registerLinkedLibraries(), which the test main
# calls, makes the register call of each library the program links (`closure`: what its tests'
# LINK lists reach), as the program's composition root does for the program.
function(_tavrik_add_test_registrations target closure)
    set(includes "")
    set(calls "")
    foreach(entry IN LISTS TAVRIK_REGISTERING_LIBRARIES)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 lib)
        list(GET parts 1 header)
        list(GET parts 2 fn)
        if(lib IN_LIST closure)
            string(APPEND includes "#include \"${header}\"\n")
            string(APPEND calls "    ${fn}();\n")
        endif()
    endforeach()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_registrations.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT
        "// Generated by tavrik_add_test: the register calls of the libraries ${target} links.\n${includes}\nnamespace tavrik::test {\nvoid registerLinkedLibraries()\n{\n${calls}}\n} // namespace tavrik::test\n"
        @ONLY)
    get_target_property(have ${target} SOURCES)
    if(NOT have OR NOT out IN_LIST have)
        target_sources(${target} PRIVATE ${out})
    endif()
endfunction()

# The gtest filter that selects the tests of `sources`, from the suites they define: a suite S
# runs as S.Name, and as Prefix/S.Name/Param once instantiated. Each suite belongs to one test
# of a test program (checked): the ctest entry of a test runs its own suites alone.
function(_tavrik_test_filter program name sources out)
    set(suites "")
    foreach(src IN LISTS sources)
        if(NOT IS_ABSOLUTE ${src})
            set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
        endif()
        # A suite added to a test file then reaches its entry's filter at the next build.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
        file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[ \t]*[A-Z_]+\\([ \t]*([A-Za-z0-9_]+)")
                list(APPEND suites ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
        message(FATAL_ERROR "test ${name}: its sources define no test suite")
    endif()
    get_property(owners GLOBAL PROPERTY TAVRIK_TEST_SUITES_${program})
    set(patterns "")
    foreach(s IN LISTS suites)
        foreach(o IN LISTS owners)
            if(o MATCHES "^${s}=(.*)$" AND NOT CMAKE_MATCH_1 STREQUAL name)
                message(FATAL_ERROR "test suite ${s} is defined by both ${CMAKE_MATCH_1} and ${name}, "
                    "which share the test program ${program}: give one of them another name")
            endif()
        endforeach()
        set_property(GLOBAL APPEND PROPERTY TAVRIK_TEST_SUITES_${program} "${s}=${name}")
        list(APPEND patterns "${s}.*" "*/${s}.*")
    endforeach()
    list(JOIN patterns ":" filter)
    set(${out} ${filter} PARENT_SCOPE)
endfunction()

# The folder where the test processes of one ctest run share their database templates; the run's
# first entry, test_templates_reset (tests/CMakeLists.txt), empties it, and every entry needs it.
set(TAVRIK_TEST_TEMPLATES ${PROJECT_BINARY_DIR}/test-templates)

# Each entry's running time as measured in the sanitised build (tests/test-costs.txt, written by
# scripts/test-costs): ctest starts the longest entries first. A fresh build has no timings of
# its own, and ctest would start the entries in the order they are declared, so that a few long
# ones began last and the run waited for them with its processors idle. Once a build has run its
# tests, ctest's own timings of that build take the place of the table's.
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/test-costs.txt _tavrik_test_costs REGEX "^[a-z0-9_]+ [0-9.]+$")
foreach(line IN LISTS _tavrik_test_costs)
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 entry)
    list(GET line 1 cost)
    set_property(GLOBAL PROPERTY TAVRIK_TEST_COST_${entry} ${cost})
endforeach()

# tavrik_add_test(<name> [UI] [PROGRAM] [TIMEOUT s] [SHARDS n] [GROUP g] SOURCES ... LINK ...
#                 [DEFINITIONS ...]): one ctest entry (or n, run as gtest shards) for the tests
# that SOURCES define.
#
# The tests of one folder are compiled into a few test programs, one for each kind of test main
# they need: an offscreen QApplication when a test's LINK list reaches Qt Widgets (or UI is
# given), a QGuiApplication when it reaches Qt Gui, else a QCoreApplication; the tests of the
# real program under Xvfb (`*_xvfb`) form a program of their own. A program is compiled in unity
# units like the libraries, so the Qt and gtest headers are parsed once a unit rather than once
# a test file, and each ctest entry runs its program with a filter for its own suites, in a
# process of its own as before. A program links the LINK lists of its tests, the fixtures of
# tests/support and its test main, and makes the register calls of what it links. PROGRAM: the
# test drives the built program or tavrik-admin (TAVRIK_EXE and TAVRIK_ADMIN_PATH name them inside
# the build folder; tests/support/BuildFolder.h finds it).
# Test code is compiled without optimisation in the optimised builds too: the libraries under test
# are compiled as the build type says, and the tests' own code needs no optimisation and much
# compiling (a unit of 16 test files took 26.5 s at -O1 and 16.6 s at -O0).
# tavrik_uses_program(<target> <DEFINE> <program>): <target> runs the program <program> builds,
# which its code names as DEFINE, a path inside the build folder (tests/support/BuildFolder.h
# finds that folder when it runs; an absolute path would make each other checkout miss the
# compiler cache). The program is needed by <target>'s link, not by its compiling: a target
# dependency would hold back every unit of <target> until the program was linked.
function(tavrik_uses_program target define program)
    target_compile_definitions(${target} PRIVATE
        ${define}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${program}>,${PROJECT_BINARY_DIR}>")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
endfunction()

function(tavrik_add_test name)
    cmake_parse_arguments(A "UI;PROGRAM" "TIMEOUT;SHARDS;GROUP" "SOURCES;LINK;DEFINITIONS" ${ARGN})
    set(closure "")
    foreach(l IN LISTS A_LINK)
        _tavrik_link_closure(${l} FALSE c)
        list(APPEND closure ${c})
    endforeach()
    if(name MATCHES "_xvfb$")
        set(kind x)
        set(test_main tavrik_test_main_core)
    elseif(A_UI OR Qt6::Widgets IN_LIST closure)
        set(kind ui)
        set(test_main tavrik_test_main_ui)
    elseif(Qt6::Gui IN_LIST closure)
        set(kind gui)
        set(test_main tavrik_test_main_gui)
    else()
        set(kind core)
        set(test_main tavrik_test_main_core)
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" folder "${folder}")
    if(A_GROUP)
        set(program tests_${folder}_${A_GROUP})
    else()
        set(program tests_${folder}_${kind})
    endif()
    if(TARGET ${program})
        get_target_property(program_main ${program} TAVRIK_TEST_MAIN)
        if(NOT program_main STREQUAL test_main)
            message(FATAL_ERROR "test ${name} needs ${test_main}, but its program ${program} "
                "has ${program_main}: give it another GROUP")
        endif()
    else()
        add_executable(${program})
        set_target_properties(${program} PROPERTIES TAVRIK_TEST_MAIN ${test_main})
        target_link_libraries(${program} PRIVATE tavrik_test_support ${test_main} tavrik_warnings
            GTest::gtest GTest::gmock)
        # No test defines a Q_OBJECT class: no moc step for the test programs.
        set_target_properties(${program} PROPERTIES AUTOMOC OFF)
        target_compile_options(${program} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
    endif()
    get_target_property(have ${program} SOURCES)
    foreach(src IN LISTS A_SOURCES)
        get_filename_component(abs ${src} ABSOLUTE)
        if(NOT have OR NOT abs IN_LIST have)
            target_sources(${program} PRIVATE ${abs})
            list(APPEND have ${abs})
        endif()
    endforeach()
    target_link_libraries(${program} PRIVATE ${A_LINK})
    if(A_DEFINITIONS)
        target_compile_definitions(${program} PRIVATE ${A_DEFINITIONS})
    endif()
    if(A_PROGRAM)
        get_target_property(drives ${program} TAVRIK_DRIVES_PROGRAM)
        if(NOT drives)
            set_target_properties(${program} PROPERTIES TAVRIK_DRIVES_PROGRAM ON)
            tavrik_uses_program(${program} TAVRIK_EXE tavrik)
            tavrik_uses_program(${program} TAVRIK_ADMIN_PATH tavrik-admin)
        endif()
    endif()
    get_property(program_closure GLOBAL PROPERTY TAVRIK_TEST_CLOSURE_${program})
    list(APPEND program_closure ${closure})
    list(REMOVE_DUPLICATES program_closure)
    set_property(GLOBAL PROPERTY TAVRIK_TEST_CLOSURE_${program} ${program_closure})
    _tavrik_add_test_registrations(${program} "${program_closure}")

    _tavrik_test_filter(${program} ${name} "${A_SOURCES}" filter)
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 600)
    endif()
    set(env "QT_QPA_PLATFORM=offscreen;TAVRIK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TAVRIK_BUILD_DIR=${PROJECT_BINARY_DIR}")
    list(APPEND env TAVRIK_TEST_TEMPLATES=${TAVRIK_TEST_TEMPLATES})
    if(NOT A_SHARDS)
        set(A_SHARDS 1)
    endif()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(shard RANGE ${last})
        set(entry ${name})
        set(entry_env ${env})
        if(A_SHARDS GREATER 1)
            if(shard GREATER 0)
                set(entry ${name}_${shard})
            endif()
            list(APPEND entry_env GTEST_TOTAL_SHARDS=${A_SHARDS} GTEST_SHARD_INDEX=${shard})
        endif()
        add_test(NAME ${entry} COMMAND ${program} --gtest_filter=${filter})
        set_tests_properties(${entry} PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${entry_env}"
            FIXTURES_REQUIRED tavrik_templates)
        # A test of the real program on an X display runs an X server, the program and xdotool:
        # it counts as two processors, so a loaded machine does not starve the program's start.
        if(kind STREQUAL "x")
            set_tests_properties(${entry} PROPERTIES PROCESSORS 2)
        endif()
        get_property(cost GLOBAL PROPERTY TAVRIK_TEST_COST_${entry})
        if(cost)
            set_tests_properties(${entry} PROPERTIES COST ${cost})
        endif()
    endforeach()
endfunction()
