# Keeps the libraries that the program loads on first use out of its start:
# neither the program nor any library it starts with may need one of them. Run
# as a CTest:
#   cmake -DPROGRAM=<the program> -DLAZY=<name>,<name>... -P startuplibraries.cmake
# LAZY lists the library names (without "lib" and the version) that must not
# be loaded when the program starts. The shared libraries it starts with are
# printed with their count, for the record of the start-up's cost.
cmake_minimum_required(VERSION 3.20)

if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "no program at ${PROGRAM}")
endif()
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${PROGRAM}")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
set(_names "")
foreach(_line IN LISTS _lines)
  string(STRIP "${_line}" _line)
  string(REGEX MATCH "^[^ ]+" _name "${_line}")
  if(_name)
    list(APPEND _names "${_name}")
  endif()
endforeach()
list(LENGTH _names _count)
message(STATUS "${_count} shared libraries at start")

string(REPLACE "," ";" _lazy "${LAZY}")
set(_found "")
foreach(_name IN LISTS _names)
  foreach(_l IN LISTS _lazy)
    if(_name MATCHES "^lib${_l}\\.so")
      list(APPEND _found "${_name}")
    endif()
  endforeach()
endforeach()
if(_found)
  message(FATAL_ERROR "the program starts with libraries it should load on first use: ${_found}")
endif()
