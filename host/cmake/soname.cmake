# The SONAME of the shared library a pkg-config module links, for the libraries the program
# opens itself when they are first needed.
function(tovira_soname out prefix)
  foreach(lib IN LISTS ${prefix}_LINK_LIBRARIES)
    if(lib MATCHES "\\.so$")
      execute_process(COMMAND ${CMAKE_READELF} -d ${lib} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
      if(rc EQUAL 0 AND dynamic MATCHES "Library soname: \\[([^]]+)\\]")
        set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "no SONAME found in ${${prefix}_LINK_LIBRARIES}")
endfunction()

# The headers of a pkg-config module without its library: the program opens that at run time.
function(tovira_headers_only target prefix)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${${prefix}_INCLUDE_DIRS})
  target_compile_options(${target} INTERFACE ${${prefix}_CFLAGS_OTHER})
  target_link_libraries(${target} INTERFACE ${CMAKE_DL_LIBS})
endfunction()
