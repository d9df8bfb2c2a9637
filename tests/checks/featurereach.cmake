# Keeps the features above the browser (correction, print, output, viewer,
# search) on the browser's narrow faces: none of their files includes a browser
# pane's or the main frame's own header, or names the shown list's global; they
# reach the items and the selection through the browser context. Nor do they
# choose the item to show again after their changes (a current item chosen with
# its file read again): the context does, as their Apply asks. And no layer but
# the browser and the store that keeps it names the shown list's global: the
# others are handed the browser's context or its items. Run as a CTest:
#   cmake -DROOT=<the src folder> -P featurereach.cmake
# With -DSELFTEST=<scratch folder> it first shows that it finds each kind of
# reach in a small tree it writes there, and that it passes a tree without one.
cmake_minimum_required(VERSION 3.20)

set(_features correction print output viewer search)
set(_headers "browser/mainview/mainview\\.h|browser/datapane/datashowpane\\.h|browser/preview/previewpane\\.h|browser/thumbpane/datathumbwnd\\.h|browser/listpane/datalistctrl\\.h|shell/mainframe/mainframe\\.h")

# Appends to the list named by `found` each line of the file that matches the
# expression, as "<path>: <line>".
function(collect_lines file rel regex found)
  set(_lines "${${found}}")
  file(STRINGS "${file}" _matches REGEX "${regex}")
  foreach(_line IN LISTS _matches)
    string(STRIP "${_line}" _line)
    string(REPLACE ";" "" _line "${_line}") # a list separator in CMake
    list(APPEND _lines "${rel}: ${_line}")
  endforeach()
  set(${found} "${_lines}" PARENT_SCOPE)
endfunction()

function(find_reaches root out)
  set(_found "")
  foreach(_feature IN LISTS _features)
    file(GLOB_RECURSE _files LIST_DIRECTORIES false "${root}/${_feature}/*.h" "${root}/${_feature}/*.cpp")
    foreach(_file IN LISTS _files)
      file(RELATIVE_PATH _rel "${root}" "${_file}")
      collect_lines("${_file}" "${_rel}" "^[ \t]*#[ \t]*include[ \t]*\"(${_headers})\"" _found)
      collect_lines("${_file}" "${_rel}" "g_ItemArray|SetCurrentItem\\([^;]*, *true\\)" _found)
    endforeach()
  endforeach()
  # The shown list's global, in every layer but the browser and the store.
  file(GLOB _layers LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
  foreach(_layer IN LISTS _layers)
    if(NOT IS_DIRECTORY "${root}/${_layer}" OR _layer STREQUAL "browser" OR _layer STREQUAL "store"
       OR _layer IN_LIST _features)
      continue()
    endif()
    file(GLOB_RECURSE _files LIST_DIRECTORIES false "${root}/${_layer}/*.h" "${root}/${_layer}/*.cpp")
    foreach(_file IN LISTS _files)
      file(RELATIVE_PATH _rel "${root}" "${_file}")
      collect_lines("${_file}" "${_rel}" "g_ItemArray" _found)
    endforeach()
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

if(DEFINED SELFTEST)
  file(REMOVE_RECURSE "${SELFTEST}")
  file(WRITE "${SELFTEST}/viewer/a.cpp" "#include \"browser/preview/previewpane.h\"\n")
  file(WRITE "${SELFTEST}/print/b.cpp" "#include \"shell/mainframe/mainframe.h\"\n")
  file(WRITE "${SELFTEST}/search/c.h" "int n = g_ItemArray.GetSize();\n")
  file(WRITE "${SELFTEST}/output/f.cpp" "void f(CBrowserContext& c) { c.SetCurrentItem(c.CurrentIndex(), true); }\n")
  file(WRITE "${SELFTEST}/output/g.cpp" "void g(CBrowserContext& c) { c.SetCurrentItem(0); }\n")
  file(WRITE "${SELFTEST}/correction/d.cpp" "#include \"browser/context/browsercontext.h\"\n")
  file(WRITE "${SELFTEST}/browser/e.cpp" "#include \"browser/mainview/mainview.h\"\n")
  file(WRITE "${SELFTEST}/pipeline/h.cpp" "int n = g_ItemArray.GetSize();\n")
  file(WRITE "${SELFTEST}/store/i.cpp" "CItemPtrArray g_ItemArray;\n")
  file(WRITE "${SELFTEST}/browser/j.cpp" "int n = g_ItemArray.GetSize();\n")
  find_reaches("${SELFTEST}" _found)
  list(LENGTH _found _count)
  if(NOT _count EQUAL 5)
    message(FATAL_ERROR "the check found [${_found}] instead of five reaches in its own sample")
  endif()
  file(REMOVE "${SELFTEST}/viewer/a.cpp" "${SELFTEST}/print/b.cpp" "${SELFTEST}/search/c.h"
       "${SELFTEST}/output/f.cpp" "${SELFTEST}/pipeline/h.cpp")
  find_reaches("${SELFTEST}" _found)
  if(_found)
    message(FATAL_ERROR "the check found [${_found}] in a sample without a reach")
  endif()
  file(REMOVE_RECURSE "${SELFTEST}")
endif()

find_reaches("${ROOT}" _found)
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "These files reach past the browser context:\n  ${_text}\n"
                      "Read the items and the selection from the browser context (browser/context/) "
                      "and hand ItemChanges back to it, saying what becomes of the current item (CurrentAfter); "
                      "a layer outside the browser is handed the context or its items.")
endif()
