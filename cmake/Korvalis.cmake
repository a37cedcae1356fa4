# Shared build rules of the project.

# Warnings for every target of the project (not for third-party code).
function(korvalis_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(KORVALIS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Qt's strict strings for the code of the programs and libraries: no silent
# conversion between 8-bit text and QString (tests may still write "...").
function(korvalis_strict_strings target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                             QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
endfunction()

# Where the tests put what a person may want to look at (pictures of windows,
# printed pages): one folder of the build tree, given to every test as the
# compile-time SCREENSHOT_DIR (tests/support/screenshots.h).
set(KORVALIS_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/tests/client/screens")

# korvalis_library(NAME DIR LIBS ...): a static library from every
# .cpp/.h/.ui file under DIR (recursive), except files named main.cpp, which
# belong to the program built beside the library. The repository root is the
# include root, so code includes "common/core/home.h".
function(korvalis_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    return() # a folder without code yet builds no target
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  korvalis_warnings(${name})
  korvalis_strict_strings(${name})
  # Qt's common headers are parsed once for every library, not once a source.
  if(NOT TARGET korvalis_pch)
    korvalis_pch_carrier(korvalis_pch ${PROJECT_SOURCE_DIR}/cmake/pch/widgets.h)
    korvalis_warnings(korvalis_pch)
    korvalis_strict_strings(korvalis_pch)
  endif()
  target_precompile_headers(${name} REUSE_FROM korvalis_pch)
  # Eight sources to a translation unit: each parses Qt and the standard
  # library once, and their templates are made once (a third of the time of
  # compiling them one by one).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# korvalis_pch_carrier(NAME HEADER): a target that builds no code of its own
# and makes the precompiled header HEADER for the targets that reuse it
# (target_precompile_headers REUSE_FROM). GCC takes a precompiled header only
# where every macro it was made with is defined alike, so it is made with the
# Qt modules every library and test links (Core, Network and Sql, through
# korvalis_core) and sees the other modules' headers without their QT_*_LIB
# macros. A header it refuses fails the build (-Winvalid-pch with -Werror).
function(korvalis_pch_carrier name header)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${name}.cpp CONTENT "// Carries a precompiled header.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Network Qt6::Sql)
  foreach(module Gui Widgets PrintSupport)
    target_include_directories(${name} SYSTEM PRIVATE
                               $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${header})
endfunction()

# The tests' own code is compiled without optimisation (it only drives the
# optimised libraries; at -O2 it took a third of the build) and with one
# precompiled header of Qt, made once for every test by korvalis_test_pch
# (tests/support).
function(korvalis_test_flags target)
  korvalis_warnings(${target})
  target_compile_options(${target} PRIVATE -O0)
  if(TARGET korvalis_test_pch AND NOT target STREQUAL "korvalis_test_pch")
    target_precompile_headers(${target} REUSE_FROM korvalis_test_pch)
  endif()
endfunction()

# korvalis_test_moc(target source): the moc output the test source includes
# at its end ("tst_name.moc"), made by moc from that one file. Automoc would
# scan the test with every include path and compile an empty file beside it,
# seconds a test for what moc alone does in a moment. moc sees the test's
# own compile definitions, for the #if around a slot.
function(korvalis_test_moc target source)
  get_filename_component(base ${source} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(out ${dir}/${base}.moc)
  set(defs $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  add_custom_command(OUTPUT ${out}
                     COMMAND Qt6::moc "$<$<BOOL:${defs}>:-D$<JOIN:${defs},;-D>>" -o ${out}
                             ${CMAKE_CURRENT_SOURCE_DIR}/${source}
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} Qt6::moc
                     COMMENT "moc ${source}" COMMAND_EXPAND_LISTS VERBATIM)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_include_directories(${target} PRIVATE ${dir})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
endfunction()

# korvalis_test(tst_name [SERVER] [X11] [TIMEOUT s] LIBS lib... [SOURCES file...]):
# one test executable from tst_name.cpp in the current folder, registered
# with ctest. Widget tests run on the offscreen platform; every test gets a
# private home folder, TEST_OUTPUT (the build tree's test-output folder, where
# printed pages go) and SCREENSHOT_DIR (KORVALIS_SCREENSHOT_DIR). SERVER: the
# test starts the application server as its own program (OSTRAVEL_BIN, built
# first) and prepares its period with korvalis_server. X11: the test runs on
# a private X display (tests/support/on-x-display, the xcb platform), where
# keys come from the X server as a desktop sends them; skipped, saying why,
# where no X server can be started.
function(korvalis_test name)
  cmake_parse_arguments(ARG "SERVER;X11" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${name}.cpp ${ARG_SOURCES})
  korvalis_test_moc(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Test korvalis_test_support ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output"
                             SCREENSHOT_DIR="${KORVALIS_SCREENSHOT_DIR}")
  if(ARG_SERVER)
    target_link_libraries(${name} PRIVATE korvalis_server)
    target_compile_definitions(${name} PRIVATE OSTRAVEL_BIN="$<TARGET_FILE:ostravel>")
    add_dependencies(${name} ostravel)
  endif()
  korvalis_test_flags(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(DEFINED KORVALIS_TEST_COST_${name})
    set(cost ${KORVALIS_TEST_COST_${name}})
  else()
    set(cost 1)
  endif()
  if(ARG_X11)
    # On a private X display (Xvfb), skipped where none can be started.
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/on-x-display $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      COST ${cost}
      SKIP_RETURN_CODE 77
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;KORVALIS_HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name}")
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    COST ${cost}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVALIS_HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name}")
endfunction()
