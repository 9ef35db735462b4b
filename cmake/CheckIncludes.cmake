# Checks the include lines of a target's files against the layer table, as a build step:
#   cmake -DFILES_LIST=<file of paths> -DVISIBLE=<layers, comma-separated> -DSOURCE_DIR=<root>
#         -DINTERNAL_LIST=<file of internal headers> -DSTAMP=<file> -P cmake/CheckIncludes.cmake
# The include views keep a module from finding a header above it by path from the source root,
# but a quoted include is looked up beside the including file first, which no view controls:
# "../render/X.h" or "view/X.h" reaches any folder. So the text of every include is checked:
#  - no include climbs with "..": includes name a path from the source root, or a file of the
#    including file's own folder;
#  - every included file of the tree lies in the including file's own layer (or, for tests, fuzz
#    targets and benchmarks, their own tree) or in a layer the target may use (VISIBLE, plus
#    "tests" for those that see the test fixtures);
#  - no file includes a header that another folder declares internal (INTERNAL of parch_module,
#    listed in INTERNAL_LIST): those are for their own folder and its tests alone.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

string(REPLACE "," ";" VISIBLE "${VISIBLE}")
file(STRINGS ${FILES_LIST} files)
set(internal_headers)
if(DEFINED INTERNAL_LIST AND EXISTS ${INTERNAL_LIST})
  file(STRINGS ${INTERNAL_LIST} internal_headers)
endif()
set(top_folders)
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry MATCHES "^(build|\\..*)$")
    list(APPEND top_folders ${entry})
  endif()
endforeach()

# The layer of a folder of the tree, or the folder's top folder when no layer holds it
# ("tests", "fuzz", "bench").
function(layer_or_top folder out)
  parch_layer_holding("${folder}" best)
  if(best STREQUAL "")
    string(REGEX REPLACE "/.*" "" best "${folder}")
  endif()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

set(failures "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
  get_filename_component(folder ${relative} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quoted FALSE)
    if(CMAKE_MATCH_1 STREQUAL "\"")
      set(quoted TRUE)
    endif()
    set(name ${CMAKE_MATCH_2})
    if(name MATCHES "(^|/)\\.\\.(/|$)")
      string(APPEND failures "${relative}: ${line}\n  climbs out of its folder: an include names a "
                             "path from the source root or a file beside the including one "
                             "(the include rule of cmake/Layers.cmake)\n")
      continue()
    endif()
    # Where the compiler finds it: beside the including file first (quoted only), then from
    # the source root through the view.
    set(target_folder "")
    if(quoted AND EXISTS ${SOURCE_DIR}/${folder}/${name})
      cmake_path(SET included NORMALIZE "${folder}/${name}")
      get_filename_component(target_folder ${included} DIRECTORY)
    else()
      string(REGEX REPLACE "/.*" "" top "${name}")
      if(name MATCHES "/" AND top IN_LIST top_folders)
        cmake_path(SET included NORMALIZE "${name}")
        get_filename_component(target_folder ${included} DIRECTORY)
      endif()
    endif()
    if(target_folder STREQUAL "" OR target_folder STREQUAL folder)
      continue()
    endif()
    if(included IN_LIST internal_headers AND NOT folder STREQUAL "tests/${target_folder}")
      string(APPEND failures "${relative}: ${line}\n  reaches ${included}, which is internal to "
                             "${target_folder}: only that folder and its tests may include it; use what "
                             "the folder offers (the internal-header rule: INTERNAL of parch_module in "
                             "${target_folder}/CMakeLists.txt)\n")
      continue()
    endif()
    layer_or_top(${target_folder} used)
    layer_or_top("${folder}" own)
    if(NOT used IN_LIST VISIBLE AND NOT used STREQUAL own)
      string(REPLACE ";" " " visible_text "${VISIBLE}")
      string(APPEND failures "${relative}: ${line}\n  reaches ${target_folder} (layer ${used}), which "
                             "this target may not use: it sees ${visible_text} (the layer rule of "
                             "cmake/Layers.cmake)\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that break the layers or reach internal headers:\n${failures}")
endif()
file(TOUCH ${STAMP})
