# The Windows build: the core pieces the Windows services use, the services of
# src/platform/win32 and their tests, cross-compiled with mingw-w64 and run under wine64.
# Included by the top-level CMakeLists.txt in place of the Linux build.

# Header-only libraries come from the build machine's Debian packages; only their own folders
# are put on the include path (never /usr/include as a whole).
set(_host_headers ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_host_headers})
foreach(_h asio asio.hpp nlohmann)
  if(NOT EXISTS /usr/include/${_h})
    message(FATAL_ERROR "/usr/include/${_h} is missing (libasio-dev, nlohmann-json3-dev)")
  endif()
  file(CREATE_LINK /usr/include/${_h} ${_host_headers}/${_h} SYMBOLIC)
endforeach()

add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00
                        ASIO_NO_DEPRECATED)
find_package(Threads REQUIRED)
configure_file(src/build_config.hpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/build_config.hpp @ONLY)

set(_src ${CMAKE_CURRENT_SOURCE_DIR}/src)
add_library(tovira_win32_core STATIC
  ${_src}/support/utf8.cpp
  ${_src}/support/runtime.cpp
  ${_src}/support/strict_json.cpp
  ${_src}/auth/windows_credential.cpp
  ${_src}/auth/vault.cpp
  ${_src}/app/updater/windows_args.cpp
  ${_src}/desktop/launch_mode.cpp
  ${_src}/desktop/autostart.cpp
  ${_src}/platform/gtk/launch_message.cpp)
target_include_directories(tovira_win32_core PUBLIC ${_src} ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_include_directories(tovira_win32_core SYSTEM PUBLIC ${_host_headers})
target_link_libraries(tovira_win32_core PUBLIC Threads::Threads ws2_32 mswsock)

add_subdirectory(src/platform/win32)

if(TOVIRA_BUILD_TESTS)
  enable_testing()
  # GoogleTest from Debian's source package, built with the cross compiler.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  find_program(TOVIRA_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(TOVIRA_WINE64 wine64)
  add_subdirectory(tests/win32)
endif()
