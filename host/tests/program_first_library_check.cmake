# Fails unless the program names LIBRARY as its first shared library, which puts it first in the
# loader's search order (cmake/slow_to_bind_library.cmake says why).
# Usage: cmake -DREADELF=readelf -DPROGRAM=path/to/tovira-desktop -DLIBRARY=name -P ...
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic section of ${PROGRAM}")
endif()
string(REGEX MATCH "\\(NEEDED\\)[^\n]*\\[([^]\n]*)\\]" _first "${_dynamic}")
if(NOT CMAKE_MATCH_1 STREQUAL LIBRARY)
  message(FATAL_ERROR "${PROGRAM} names ${CMAKE_MATCH_1} first among its libraries, not ${LIBRARY}")
endif()
