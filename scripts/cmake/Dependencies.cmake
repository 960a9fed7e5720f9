# Third-party libraries: GoogleTest from Debian's source tree, libjpeg and
# Oniguruma from Debian's -dev packages (native) or from the cross-built
# cache that scripts/deps-win32 fills (win32). Each becomes one imported
# target: deps::jpeg, deps::onig.

# gtest would include <regex.h>, whose POSIX names clash with Oniguruma's
# GNU-compatible interface; its own simple regex serves the tests.
add_compile_definitions(GTEST_HAS_POSIX_RE=0)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest_main ALIAS gtest_main)
  add_library(GTest::gtest ALIAS gtest)
endif()

if(WIN32)
  set(QBX_DEPS_DIR "$ENV{QBX_DEPS_DIR}" CACHE PATH
      "Cross-built libjpeg and Oniguruma (prefix with include/ and lib/)")
  if(NOT QBX_DEPS_DIR)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/deps-win32 --print-prefix
                    OUTPUT_VARIABLE QBX_DEPS_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  foreach(lib jpeg onig)
    if(NOT EXISTS ${QBX_DEPS_DIR}/lib/lib${lib}.a)
      message(FATAL_ERROR "lib${lib}.a is missing under ${QBX_DEPS_DIR}: run scripts/deps-win32")
    endif()
    add_library(deps::${lib} STATIC IMPORTED GLOBAL)
    set_target_properties(deps::${lib} PROPERTIES
      IMPORTED_LOCATION ${QBX_DEPS_DIR}/lib/lib${lib}.a
      INTERFACE_INCLUDE_DIRECTORIES ${QBX_DEPS_DIR}/include)
  endforeach()
  set_property(TARGET deps::onig APPEND PROPERTY
               INTERFACE_COMPILE_DEFINITIONS ONIG_STATIC)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ONIG REQUIRED IMPORTED_TARGET oniguruma)
  find_package(JPEG REQUIRED)
  add_library(deps::onig ALIAS PkgConfig::ONIG)
  add_library(deps::jpeg ALIAS JPEG::JPEG)
endif()
