# Shared build settings for every target of the project.

add_library(tavrik_warnings INTERFACE)
target_compile_options(tavrik_warnings INTERFACE -Wall -Wextra -Wshadow)
if(TAVRIK_WERROR)
    target_compile_options(tavrik_warnings INTERFACE -Werror)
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
    add_library(${target} STATIC ${A_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_LINK} PRIVATE tavrik_warnings)
    if(A_UI)
        target_link_libraries(${target} PUBLIC Qt6::Widgets)
        target_precompile_headers(${target} PRIVATE ${TAVRIK_PCH_UI})
    else()
        target_link_libraries(${target} PUBLIC Qt6::Core)
        target_precompile_headers(${target} PRIVATE ${TAVRIK_PCH_CORE})
    endif()
endfunction()

# tavrik_add_test(<name> SOURCES ... LINK ...): one test binary, one ctest entry.
function(tavrik_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LINK} tavrik_test_support tavrik_test_main tavrik_warnings
        GTest::gtest GTest::gmock)
    # Test binaries have few files each: no precompiled header.
    add_test(NAME ${name} COMMAND ${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVRIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
