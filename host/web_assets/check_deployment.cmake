# Refuses to embed a web client built for another API origin than this build's: the two are
# one deployment value (TOVIRA_API_ORIGIN), given to the web build and to this configuration.
# Usage: cmake -DDIST=<dir> -DAPI_ORIGIN=<origin> -P check_deployment.cmake
set(_record "${DIST}/.vite/deployment.json")
set(_fix "rebuild it with the same value: make web TOVIRA_API_ORIGIN=${API_ORIGIN} (make host does both)")
if(NOT EXISTS "${_record}")
  message(FATAL_ERROR "${DIST} does not say which API origin it was built for; ${_fix}")
endif()
file(READ "${_record}" _json)
string(JSON _built ERROR_VARIABLE _error GET "${_json}" apiOrigin)
if(_error)
  message(FATAL_ERROR "${_record} is unreadable (${_error}); ${_fix}")
endif()
if(NOT _built STREQUAL API_ORIGIN)
  message(FATAL_ERROR "The web client in ${DIST} calls the API at ${_built}, but this build is "
                      "configured for TOVIRA_API_ORIGIN=${API_ORIGIN}; ${_fix}")
endif()
