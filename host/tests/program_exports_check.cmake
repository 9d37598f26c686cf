# Fails when the program exports symbols of its own: nothing loads the program as a library or
# looks up its functions, and every exported name is mapped and hashed by the loader at start.
# Usage: cmake -DNM=nm -DPROGRAM=path/to/tovira-desktop -P program_exports_check.cmake
execute_process(COMMAND ${NM} -D --defined-only ${PROGRAM}
                OUTPUT_VARIABLE _symbols RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic symbols of ${PROGRAM}")
endif()
# Names in the program's namespace, mangled (N6tovira…) or plain C++ (tovira::…).
string(REGEX MATCHALL "[^\n]*(6tovira|tovira::)[^\n]*" _own "${_symbols}")
list(LENGTH _own _count)
if(_count GREATER 0)
  list(GET _own 0 _first)
  message(FATAL_ERROR "${PROGRAM} exports ${_count} symbols of its own, the first: ${_first}")
endif()
