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

# tavrik_add_library(<target> [UI] SOURCES ... LINK ...)
# A core library links Qt Core, Sql and Network only; a UI library may use widgets.
function(tavrik_add_library target)
    cmake_parse_arguments(A "UI" "" "SOURCES;LINK" ${ARGN})
    if(TAVRIK_SHARED_LIBS)
        add_library(${target} SHARED ${A_SOURCES})
    else()
        add_library(${target} STATIC ${A_SOURCES})
    endif()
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
        get_target_property(imported ${t} IMPORTED)
        get_target_property(alias ${t} ALIASED_TARGET)
        if(alias)
            list(APPEND todo ${alias})
            continue()
        endif()
        set(deps "")
        get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
        if(iface)
            list(APPEND deps ${iface})
        endif()
        get_target_property(type ${t} TYPE)
        if(NOT public_only AND NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(own ${t} LINK_LIBRARIES)
            if(own)
                list(APPEND deps ${own})
            endif()
        endif()
        foreach(d IN LISTS deps)
            if(d MATCHES "^\\$<LINK_ONLY:(.*)>$")
                if(NOT public_only)
                    list(APPEND todo ${CMAKE_MATCH_1})
                endif()
            elseif(d MATCHES "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$")
                list(APPEND todo ${CMAKE_MATCH_1})
            elseif(NOT d MATCHES "^\\$<")
                list(APPEND todo ${d})
            endif()
        endforeach()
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
endfunction()

# The libraries that own schema steps, procedures or demo steps, or that the program installs
# into a module (the report support), each with its register or install call.
set(TAVRIK_REGISTERING_LIBRARIES
    "tavrik_database|database/Registration.h|tavrik::database::registerDatabase"
    "tavrik_devices|devices/Registration.h|tavrik::devices::registerDevices"
    "tavrik_app_report_demo|app/report/ReportDemo.h|tavrik::app::registerReportDemo"
    "tavrik_app_report|app/report/ReportSupport.h|tavrik::app::installReportSupport")

# A test's composition: tavrik::test::registerLinkedLibraries(), which the test main calls,
# makes the register call of each library the test links (`closure`: what its LINK list reaches),
# as the program's composition root does for the program.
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
    target_sources(${target} PRIVATE ${out})
endfunction()

# tavrik_add_test(<name> [UI] SOURCES ... LINK ...): one test binary, one ctest entry. The test
# links only its LINK list, the fixtures of tests/support and a test main: an offscreen
# QApplication when the list reaches Qt Widgets (or UI is given), a QGuiApplication when it
# reaches Qt Gui, else a QCoreApplication.
function(tavrik_add_test name)
    cmake_parse_arguments(A "UI" "TIMEOUT" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    set(closure "")
    foreach(l IN LISTS A_LINK)
        _tavrik_link_closure(${l} FALSE c)
        list(APPEND closure ${c})
    endforeach()
    if(A_UI OR Qt6::Widgets IN_LIST closure)
        set(test_main tavrik_test_main_ui)
    elseif(Qt6::Gui IN_LIST closure)
        set(test_main tavrik_test_main_gui)
    else()
        set(test_main tavrik_test_main_core)
    endif()
    target_link_libraries(${name} PRIVATE ${A_LINK} tavrik_test_support ${test_main}
        tavrik_warnings GTest::gtest GTest::gmock)
    _tavrik_add_test_registrations(${name} "${closure}")
    # Test binaries have few files each: no precompiled header.
    add_test(NAME ${name} COMMAND ${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
        ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;TAVRIK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TAVRIK_BUILD_DIR=${PROJECT_BINARY_DIR}")
    # A test of the real program on an X display runs an X server, the program and xdotool:
    # it counts as two processors, so a loaded machine does not starve the program's start.
    if(name MATCHES "_xvfb$")
        set_tests_properties(${name} PROPERTIES PROCESSORS 2)
    endif()
endfunction()
