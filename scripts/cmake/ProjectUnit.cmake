# project_unit(NAME [WIN32_ONLY] [NATIVE_ONLY] [GUI] [USES_DISPLAY] [DEPS lib...]
#              [TEST_DEPS lib...] [PROGRAMS prog...] [TEST_GROUPS filter...])
#
# One unit a directory: every *.cpp below it goes into the static library
# NAME, except *_test.cpp, which go into the test program NAME_test (one
# test program a directory, so one Wine process a program). Files ending
# _win32.cpp build only for Windows, _posix.cpp only for the native build.
# Each name in PROGRAMS is a program built from <name>.cpp and the library
# (a windowed program under GUI). Resource scripts (*.rc) go into the
# programs and the test program, since a static library would drop them.
# Glyph sheets (*.glyphs, see scripts/glyphs.lua) become bitmaps and a
# resource script at build time; the script goes into this unit's programs
# and test program and into those of every unit made after it (which may
# show this unit's glyphs), and is listed in the global property
# PROJECT_GLYPH_RC for libraries that carry every glyph.
# USES_DISPLAY: the tests open windows and move the mouse on the run's one
# X display, so no two such test programs run at once.
# TEST_GROUPS: each GoogleTest filter (say "Sweep.*") runs as a test entry
# of its own, NAME.<filter without its stars>, beside the others; the entry
# NAME runs what no group takes. Long groups then do not hold up the run.
function(project_unit NAME)
  cmake_parse_arguments(U "WIN32_ONLY;NATIVE_ONLY;GUI;USES_DISPLAY" ""
                        "DEPS;TEST_DEPS;PROGRAMS;TEST_GROUPS" ${ARGN})
  if((U_WIN32_ONLY AND NOT WIN32) OR (U_NATIVE_ONLY AND WIN32))
    return()
  endif()
  set(prog_files)
  foreach(p IN LISTS U_PROGRAMS)
    list(APPEND prog_files ${CMAKE_CURRENT_SOURCE_DIR}/${p}.cpp)
  endforeach()
  set(rc_files)
  if(WIN32)
    file(GLOB_RECURSE rc_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.rc)
    file(GLOB sheets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.glyphs)
    foreach(sheet IN LISTS sheets)
      get_filename_component(stem ${sheet} NAME_WE)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/glyphs/${stem})
      add_custom_command(OUTPUT ${out}/${stem}.rc
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
        COMMAND lua5.4 ${PROJECT_SOURCE_DIR}/scripts/glyphs.lua ${sheet} ${out}
                ${out}/${stem}.rc
        DEPENDS ${sheet} ${PROJECT_SOURCE_DIR}/scripts/glyphs.lua
        COMMENT "Glyphs of ${stem}")
      add_custom_target(${NAME}_${stem}_glyphs DEPENDS ${out}/${stem}.rc)
      set_property(GLOBAL APPEND PROPERTY PROJECT_GLYPH_RC ${out}/${stem}.rc)
      set_property(GLOBAL APPEND PROPERTY PROJECT_GLYPH_TARGETS
                   ${NAME}_${stem}_glyphs)
    endforeach()
    get_property(glyph_rc GLOBAL PROPERTY PROJECT_GLYPH_RC)
    get_property(glyph_targets GLOBAL PROPERTY PROJECT_GLYPH_TARGETS)
    list(APPEND rc_files ${glyph_rc})
  endif()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_srcs)
  set(test_srcs)
  foreach(f IN LISTS all)
    if(WIN32 AND f MATCHES "_posix\\.cpp$")
      continue()
    endif()
    if(NOT WIN32 AND f MATCHES "_win32\\.cpp$")
      continue()
    endif()
    if(f IN_LIST prog_files)
      continue()
    endif()
    if(f MATCHES "_test(_win32|_posix)?\\.cpp$")
      list(APPEND test_srcs ${f})
    else()
      list(APPEND lib_srcs ${f})
    endif()
  endforeach()
  if(lib_srcs)
    add_library(${NAME} STATIC ${lib_srcs})
    target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${U_DEPS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} INTERFACE ${U_DEPS})
  endif()
  foreach(p IN LISTS U_PROGRAMS)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${p}.cpp)
      continue()
    endif()
    if(U_GUI)
      add_executable(${p} WIN32 ${p}.cpp ${rc_files})
    else()
      add_executable(${p} ${p}.cpp ${rc_files})
    endif()
    target_link_libraries(${p} PRIVATE ${NAME})
    if(glyph_targets)
      add_dependencies(${p} ${glyph_targets})
    endif()
  endforeach()
  if(test_srcs)
    add_executable(${NAME}_test ${test_srcs} ${rc_files})
    target_link_libraries(${NAME}_test PRIVATE ${NAME} ${U_TEST_DEPS}
                          GTest::gtest_main)
    if(glyph_targets)
      add_dependencies(${NAME}_test ${glyph_targets})
    endif()
    # In a new order every run (the seed is in the output): no test may
    # lean on what another one left behind.
    set(entries ${NAME})
    set(rest)
    foreach(group IN LISTS U_TEST_GROUPS)
      string(REPLACE "*" "" entry "${group}")
      string(REGEX REPLACE "[.]$" "" entry "${entry}")
      add_test(NAME ${NAME}.${entry}
               COMMAND ${NAME}_test --gtest_shuffle --gtest_filter=${group}
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      list(APPEND entries ${NAME}.${entry})
      string(APPEND rest ":${group}")
    endforeach()
    set(filter)
    if(rest)
      string(SUBSTRING "${rest}" 1 -1 rest)
      set(filter --gtest_filter=-${rest})
    endif()
    add_test(NAME ${NAME} COMMAND ${NAME}_test --gtest_shuffle ${filter}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${entries} PROPERTIES
      ENVIRONMENT "QBX_TESTDATA=${PROJECT_SOURCE_DIR}/testdata;QBX_BUILD=${PROJECT_BINARY_DIR}")
    if(U_USES_DISPLAY)
      set_tests_properties(${entries} PROPERTIES RESOURCE_LOCK x_display)
    endif()
  endif()
endfunction()
