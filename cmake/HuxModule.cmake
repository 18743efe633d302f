# Precompiled headers for the GUI modules (hux_*) and their test programs: the Qt and standard headers
# nearly all of their files include, parsed once per target instead of once per file (28 % less
# compile time for them, docs/benchmarks.md). Names in angle brackets only, so that the generated
# header names no path of the checkout and ccache hits from any clone; every GUI module sees
# hux_utils' Qt modules. Off by default: the builds without it compile each file on its own
# includes, and so show a missing one.
option(HUX_PCH "Precompile the common Qt and standard headers of the GUI modules and their tests" OFF)
set(HUX_PCH_HEADERS
    <algorithm> <atomic> <cmath> <functional> <memory> <mutex> <utility> <vector>
    <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
    <QtCore/QHash> <QtCore/QList> <QtCore/QObject> <QtCore/QPointer> <QtCore/QSettings>
    <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QVariant> <QtCore/QVector>
    <QtGui/QColor> <QtGui/QImage> <QtGui/QMouseEvent> <QtGui/QPainter> <QtGui/QPixmap>
    <QtWidgets/QAction> <QtWidgets/QApplication> <QtWidgets/QCheckBox> <QtWidgets/QComboBox>
    <QtWidgets/QDialog> <QtWidgets/QDialogButtonBox> <QtWidgets/QGridLayout> <QtWidgets/QHBoxLayout>
    <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QMenu> <QtWidgets/QMessageBox>
    <QtWidgets/QPushButton> <QtWidgets/QSpinBox> <QtWidgets/QToolButton> <QtWidgets/QTreeWidget>
    <QtWidgets/QVBoxLayout> <QtWidgets/QWidget> <QtXml/QDomDocument>)
# Qt Test's headers only for a test program that links it.
set(_hux_links_qttest "$<IN_LIST:Qt5::Test,$<TARGET_PROPERTY:LINK_LIBRARIES>>")
set(HUX_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <QtCore/QTemporaryDir>
    "$<${_hux_links_qttest}:<QtTest/QSignalSpy>>" "$<${_hux_links_qttest}:<QtTest/QTest>>")

function(hux_precompile_headers target)
    if(NOT HUX_PCH OR NOT target MATCHES "^hux")
        return()
    endif()
    if(ARGV1 STREQUAL "TEST")
        target_precompile_headers(${target} PRIVATE ${HUX_PCH_HEADERS} ${HUX_PCH_TEST_HEADERS})
    else()
        target_precompile_headers(${target} PRIVATE ${HUX_PCH_HEADERS})
    endif()
    # Clang otherwise stores the headers' times in the PCH and rejects one that ccache brings from
    # another clone; ccache's manual asks for it. The object folder holds the generated header,
    # which the PCH's own compilation finds on this path (see below).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
        target_include_directories(${target} PRIVATE
            ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir)
    endif()
endfunction()

# CMake hands clang the generated header and the PCH as absolute paths behind -Xclang, which ccache
# does not make relative to the checkout, so no other clone would hit. Instead the PCH is written
# from the header found on the include path (relative for ccache), and a file uses it through the
# driver's -include, which takes the header's ".pch" beside it.
if(HUX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -emit-pch -Xclang -include -Xclang cmake_pch.hxx
        -x c++-header)
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

# One module = one folder = one library target. Sources are collected from the folder
# (and its feature sub-folders) so that adding a file never needs a CMake edit.
function(hux_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER _src INCLUDE REGEX "\\.cpp$")
    if(_src)
        file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
        add_library(${name} STATIC ${_all})
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
        hux_precompile_headers(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# One test program per module, made of every *_test.cpp in the folder.
function(hux_test_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER _src INCLUDE REGEX "_test\\.cpp$")
    if(NOT _src)
        return()
    endif()
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(${name}_tests ${_src})
    # Tests in feature folders reach the shared kits at the test module's root by their bare names.
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} hux_test_support GTest::gtest GTest::gmock)
    # Every test program's QMutex hand-overs are seen by ThreadSanitizer: the test display's lock,
    # which the layers' tests take on two threads, is a QMutex (hux_base's tests hold the file).
    if(name STREQUAL "hux_base")
        hux_tsan_qt_sync(${name}_tests)
    else()
        hux_tsan_qt_sync(${name}_tests with_source)
    endif()
    hux_precompile_headers(${name}_tests TEST)
    hux_discover_suites(${name}_tests)
endfunction()

# One ctest entry per test suite of a test program, listed when the program is linked
# (cmake/HuxListSuites.cmake): the suite's cases run in one process. A process a case spent about a
# sixth of a second of CPU on the sanitizers' start, the loader's relocations and the leak check, on
# each of over five thousand cases: about as much as the cases themselves. Each entry leaves its
# cases' results in gtest-results/<program>/<suite>.xml of the build tree, which test.sh counts.
function(hux_discover_suites target)
    set(_suites "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${target}>" "-DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}"
            "-DOUTPUT=${_suites}" "-DRESULTS=${CMAKE_BINARY_DIR}/gtest-results/${target}"
            "-DENVIRONMENT=QT_QPA_PLATFORM=offscreen"
            -P "${CMAKE_SOURCE_DIR}/cmake/HuxListSuites.cmake"
        BYPRODUCTS "${_suites}"
        VERBATIM)
    file(WRITE "${_include}"
        "if(EXISTS \"${_suites}\")\n  include(\"${_suites}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

# Under ThreadSanitizer the target's calls into QMutex, QWaitCondition and QSemaphore go through the
# wrappers of tests/hux_base/tsanqtsync.cpp (the linker's --wrap), which announce each hand-over to
# the sanitizer: Qt is not instrumented. with_source adds the wrappers' file (a target outside
# tests/hux_base, such as the program of the roads' TSan runs).
function(hux_tsan_qt_sync target)
    if(NOT HUX_SANITIZE STREQUAL "thread")
        return()
    endif()
    if(ARGV1 STREQUAL "with_source")
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hux_base/tsanqtsync.cpp)
    endif()
    foreach(_symbol _ZN6QMutex4lockEv _ZN6QMutex6unlockEv _ZN6QMutex7tryLockEi _ZN6QMutexD1Ev
            _ZN14QWaitCondition4waitEP6QMutexm _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer
            _ZN10QSemaphore7acquireEi _ZN10QSemaphore7releaseEi _ZN10QSemaphore10tryAcquireEi
            _ZN10QSemaphore10tryAcquireEii)
        target_link_options(${target} PRIVATE "LINKER:--wrap=${_symbol}")
    endforeach()
endfunction()

# Unity builds (CMAKE_UNITY_BUILD): files that cannot share a translation unit with the others of
# their target (file-local names that others use too, macros or X11 headers that leak into the next
# file) are listed in cmake/unity-skip.txt, relative to the checkout, and compiled on their own.
function(hux_unity_skip_listed)
    if(NOT CMAKE_UNITY_BUILD)
        return()
    endif()
    file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt _skip REGEX "^[^#]")
    list(TRANSFORM _skip PREPEND ${CMAKE_SOURCE_DIR}/)
    set(_dirs ${CMAKE_SOURCE_DIR})
    while(_dirs)
        list(POP_FRONT _dirs _dir)
        get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
        list(APPEND _dirs ${_sub})
        get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(_target IN LISTS _targets)
            get_target_property(_sources ${_target} SOURCES)
            if(NOT _sources)
                continue()
            endif()
            set(_hits)
            foreach(_source IN LISTS _sources)
                get_filename_component(_abs ${_source} ABSOLUTE BASE_DIR ${_dir})
                if(_abs IN_LIST _skip)
                    list(APPEND _hits ${_abs})
                endif()
            endforeach()
            if(_hits)
                set_source_files_properties(${_hits} TARGET_DIRECTORY ${_target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endwhile()
endfunction()
