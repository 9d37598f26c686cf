# WebKit links a speech voice whose tables name some 31 thousand of its own symbols, and the
# loader looks each up through every library ahead of it in the search order: some 7 ms of the
# program's start here. Named first among the program's libraries, it is first in that order and
# each is found at once (WebKit's own processes get it preloaded: library_preload.hpp).
# Only where this system's WebKit links it, and not under a sanitizer, whose run time must be the
# first library.
function(link_slow_to_bind_library_first target)
  set(TOVIRA_SLOW_TO_BIND_LIBRARY "" PARENT_SCOPE)
  if(TOVIRA_SANITIZE OR TOVIRA_TSAN)
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_get_variable(_libdir webkit2gtk-4.1 libdir)
  set(_webkit ${_libdir}/libwebkit2gtk-4.1.so.0)
  set(_name libflite_cmu_time_awb.so.1)
  execute_process(COMMAND ${CMAKE_READELF} -d ${_webkit} OUTPUT_VARIABLE _dynamic
                  RESULT_VARIABLE _status ERROR_QUIET)
  if(NOT _status EQUAL 0 OR NOT _dynamic MATCHES "\\[${_name}\\]" OR NOT EXISTS ${_libdir}/${_name})
    return()
  endif()
  target_link_options(${target} BEFORE PRIVATE LINKER:--push-state,--no-as-needed
                      ${_libdir}/${_name} LINKER:--pop-state)
  set(TOVIRA_SLOW_TO_BIND_LIBRARY ${_name} PARENT_SCOPE)
endfunction()
