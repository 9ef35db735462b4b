# The sources in the order their unity batches take them: turned by PARCH_UNITY_OFFSET files (at
# most half of them), so that this build's batches begin with other files than another build's.
function(parch_unity_order out)
  set(sources ${ARGN})
  list(LENGTH sources count)
  math(EXPR turn "${count} / 2")
  if(PARCH_UNITY_OFFSET LESS turn)
    set(turn ${PARCH_UNITY_OFFSET})
  endif()
  if(turn GREATER 0)
    list(SUBLIST sources ${turn} -1 rest)
    list(SUBLIST sources 0 ${turn} front)
    set(sources ${rest} ${front})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# DEPENDS names outside libraries and modules of the target's own layer; the links between
# layers come from the layer table alone, so a module of another layer there is refused. (One
# of a layer above is not defined yet here; the link check refuses it once every target exists.)
function(_parch_check_depends target layer)
  foreach(dependency IN LISTS ARGN)
    if(TARGET ${dependency})
      get_target_property(used ${dependency} PARCH_LAYER)
      if(used AND NOT used STREQUAL layer)
        message(FATAL_ERROR "${target} DEPENDS on ${dependency} of layer ${used}: links between layers "
                            "come from the layer table alone (the layer rule of cmake/Layers.cmake)")
      endif()
    endif()
  endforeach()
endfunction()

# parch_module(<target> [SOURCES <files...>] [DEPENDS <targets...>] [INTERNAL <headers...>])
#   One library per source folder: every .cpp of the folder (not recursive) is compiled in,
#   unless SOURCES names the files. Code includes by path from the source root
#   ("pdf/core/ScrivletDocument.h"), but a module sees only its own layer and the layers below
#   it (cmake/Layers.cmake): an upward include or link fails the build.
#   The module of a layer's own folder links the modules of the layers it may use, as the layer
#   table says; DEPENDS adds outside libraries and modules of the same layer
#   (cli/Parchcli's program logic on the cli units).
#   INTERNAL names the headers of the folder that are its own business: only the folder itself
#   and its tests (tests/<folder>) may include them, which the include check holds (the
#   internal-header rule). Every other header of the folder is what the module offers.
function(parch_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;INTERNAL" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  _parch_declare_internal(${folder} ${ARG_INTERNAL})
  parch_layer_of(${folder} layer)
  parch_layer_closure(${layer} below)
  # Headers are listed too, so that adding one re-runs the configuration and the views see it.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  _parch_check_depends(${target} ${layer} ${ARG_DEPENDS})
  parch_layer_view(${layer} "${layer};${below}" view)
  if(sources)
    parch_unity_order(sources ${sources})
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PRIVATE ${view} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    parch_warnings(${target})
  else()
    add_library(${target} INTERFACE ${headers})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
  set_target_properties(${target} PROPERTIES PARCH_LAYER ${layer} PARCH_VIEW ${view})
  set_property(GLOBAL APPEND PROPERTY PARCH_LAYERED_TARGETS ${target})
  if(folder STREQUAL layer)
    set_property(GLOBAL PROPERTY PARCH_MODULE_OF_${layer} ${target})
  endif()
  parch_check_includes(${target} "${layer};${below}")
endfunction()

# parch_program(<target> <sources...> DEPENDS <targets...>)
#   An executable of a layer: it sees that layer's view like the layer's modules.
function(parch_program target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  parch_layer_of(${folder} layer)
  parch_layer_closure(${layer} below)
  _parch_check_depends(${target} ${layer} ${ARG_DEPENDS})
  parch_layer_view(${layer} "${layer};${below}" view)
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  # Under the sanitizers the programs run inside the tests: their leak checker ignores the same
  # system libraries as the test programs'.
  if(PARCH_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/LeakSuppressions.cpp)
  endif()
  target_include_directories(${target} PRIVATE ${view})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${target} PROPERTIES PARCH_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY PARCH_LAYERED_TARGETS ${target})
  parch_warnings(${target})
  parch_check_includes(${target} "${layer};${below}")
endfunction()

# Records <headers> of <folder> as internal to it. A name that is no header of the folder is an
# error, so the list cannot outlive the files it names.
function(_parch_declare_internal folder)
  foreach(header IN LISTS ARGN)
    if(NOT header MATCHES "^[^/]+\\.h$" OR NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/${header})
      message(FATAL_ERROR "${folder}: INTERNAL names ${header}, which is no header of this folder")
    endif()
    set_property(GLOBAL APPEND PROPERTY PARCH_INTERNAL_HEADERS ${folder}/${header})
  endforeach()
endfunction()

# The internal headers of every module, one path from the source root a line, for the include
# checks; written once every module has declared its own, and rewritten only when it changes.
set(PARCH_INTERNAL_HEADERS_FILE ${CMAKE_BINARY_DIR}/internal-headers.txt)
function(_parch_write_internal_headers)
  get_property(headers GLOBAL PROPERTY PARCH_INTERNAL_HEADERS)
  list(SORT headers)
  string(JOIN "\n" text ${headers})
  file(CONFIGURE OUTPUT ${PARCH_INTERNAL_HEADERS_FILE} CONTENT "${text}\n" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _parch_write_internal_headers)

# Once every target exists: each layer's module links the modules of the layers it may use,
# and no module or program links a module of a layer above it. Run at the end of the top
# directory, so a dependency on a folder configured later is checked like any other.
function(_parch_link_layers)
  get_property(targets GLOBAL PROPERTY PARCH_LAYERED_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} PARCH_LAYER)
    get_property(own GLOBAL PROPERTY PARCH_MODULE_OF_${layer})
    if(NOT target STREQUAL own)
      continue()
    endif()
    foreach(used IN LISTS PARCH_LAYER_USES_${layer})
      get_property(module GLOBAL PROPERTY PARCH_MODULE_OF_${used})
      if(NOT module)
        continue()
      endif()
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${target} INTERFACE ${module})
      else()
        target_link_libraries(${target} PUBLIC ${module})
      endif()
    endforeach()
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} PARCH_LAYER)
    parch_layer_closure(${layer} below)
    parch_check_links(${target} "${layer};${below}")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _parch_link_layers)

# Adds a build step before <target>'s compilation that checks the include lines of its files
# (its sources and the headers beside them) against the layers in <visible>
# (cmake/CheckIncludes.cmake): an include that climbs with ".." or reaches a folder the
# target may not use fails the build.
function(parch_check_includes target visible)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files)
  set(folders)
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    string(FIND "${source}" "${CMAKE_SOURCE_DIR}/" in_tree)
    string(FIND "${source}" "${CMAKE_BINARY_DIR}/" in_build)
    if(in_tree EQUAL 0 AND NOT in_build EQUAL 0 AND source MATCHES "\\.(cpp|h)$")
      list(APPEND files ${source})
      get_filename_component(source_folder ${source} DIRECTORY)
      list(APPEND folders ${source_folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(source_folder IN LISTS folders)
    file(GLOB headers CONFIGURE_DEPENDS ${source_folder}/*.h)
    list(APPEND files ${headers})
  endforeach()
  list(REMOVE_DUPLICATES files)
  if(NOT files)
    return()
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.include-files)
  string(JOIN "\n" text ${files})
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${text}\n" @ONLY)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked)
  string(REPLACE ";" "," visible "${visible}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES_LIST=${list_file} -DVISIBLE=${visible} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DINTERNAL_LIST=${PARCH_INTERNAL_HEADERS_FILE} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${files} ${list_file} ${PARCH_INTERNAL_HEADERS_FILE} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
            ${CMAKE_SOURCE_DIR}/cmake/Layers.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# The include view of a consumer that stands outside the layers (tests, fuzz targets,
# benchmarks): the layers of the modules it links and everything below them.
function(parch_consumer_view target name)
  cmake_parse_arguments(ARG "WITH_TESTS" "" "LAYERS;DEPENDS" ${ARGN})
  set(layers ${ARG_LAYERS})
  foreach(dependency IN LISTS ARG_DEPENDS)
    if(TARGET ${dependency})
      get_target_property(layer ${dependency} PARCH_LAYER)
      if(layer)
        list(APPEND layers ${layer})
      endif()
    endif()
  endforeach()
  set(visible)
  foreach(layer IN LISTS layers)
    parch_layer_closure(${layer} below)
    list(APPEND visible ${layer} ${below})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  if(ARG_WITH_TESTS)
    parch_layer_view(${name} "${visible}" view WITH_TESTS)
    list(APPEND visible tests)
  else()
    parch_layer_view(${name} "${visible}" view)
  endif()
  target_include_directories(${target} PRIVATE ${view} ${CMAKE_BINARY_DIR}/generated)
  parch_check_includes(${target} "${visible}")
endfunction()

# parch_test(<target> DEPENDS <targets...> [CASES_APART])
#   One GoogleTest executable per test folder: every .cpp of the folder is compiled in. A test
#   sees the layer it tests, the layers of what it links, and the test tree's shared fixtures.
#   Tests run with the source tree as working directory so fixtures are found by relative path.
function(parch_test target)
  cmake_parse_arguments(ARG "CASES_APART" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  parch_layer_of(${folder} layer)
  parch_unity_order(sources ${sources})
  add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/tests/LeakSuppressions.cpp)
  parch_consumer_view(${target} ${target} LAYERS ${layer} DEPENDS ${ARG_DEPENDS} WITH_TESTS)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    PARCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PARCH_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PARCH_PROGRAM_DIR="${PARCH_PROGRAM_DIR}/")
  parch_test_warnings(${target})
  # GoogleTest's headers are most of every test file's compile time: the first test target parses
  # them once, and every other one reuses its precompiled header (each one is over 100 MB). A
  # precompiled header serves only units compiled alike: some libraries' flags ask for -pthread
  # (clang records it) or define _REENTRANT (which -pthread defines too), so every test takes it.
  target_compile_options(${target} PRIVATE -pthread)
  get_property(pch_owner GLOBAL PROPERTY PARCH_TEST_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${target} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>)
    set_property(GLOBAL PROPERTY PARCH_TEST_PCH_OWNER ${target})
  endif()
  # A folder of its own for the program's scratch files: the system's temporary folder while its
  # cases run, named after the program (with hyphens, as the other folders of the tree are).
  string(REPLACE "_" "-" scratchName ${target})
  set(scratch ${PARCH_TEST_SCRATCH_DIR}/${scratchName})
  file(APPEND ${CMAKE_BINARY_DIR}/TestScratch.cmake "file(MAKE_DIRECTORY \"${scratch}\")\n")
  if(ARG_CASES_APART)
    parch_test_groups(${target} 1 "TMPDIR=${scratch}")
  else()
    parch_test_groups(${target} ${PARCH_TEST_GROUP_SIZE} "TMPDIR=${scratch}")
  endif()
endfunction()

# The tests CTest knows of a test program: its cases in groups of at most <size> of a suite, a
# process each (tools/test_groups.py), listed again whenever the program is linked (also when
# only the listing script changed). A case may take 300 s, a group that for each case. A program
# whose cases each start what a process would share (the on-screen cases start their own X
# server) gains nothing from groups and keeps its cases apart (parch_test's CASES_APART).
set(PARCH_TEST_GROUP_SIZE 16 CACHE STRING "Cases of a suite run in one test process (1: a process per case)")
function(parch_test_groups target size environment)
  set(lister ${CMAKE_SOURCE_DIR}/tools/test_groups.py)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND /usr/bin/python3 ${lister} $<TARGET_FILE:${target}> ${ctest_file} --size ${size}
            --timeout 300 --workdir ${CMAKE_SOURCE_DIR} --env ${environment}
    COMMENT "Listing the test groups of ${target}"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${lister})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# parch_test_data(<test target> <name> <script> [DEPENDS <files...>])
#   A folder of fixtures that <script> (python3 <script> <folder>) writes once per build tree, at
#   build time, into <build>/test-data/<name>; it is made again when the script or the files
#   after DEPENDS change. The test target is built after it, and its cases find the folder with
#   test::TestDataFolder (tests/platform/os/TestData.h). Every case of every test program reads
#   that one copy instead of each process making its own, so the cases must only read it.
function(parch_test_data test_target name script)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  if(NOT TARGET ${test_target})
    return()
  endif()
  set(folder ${CMAKE_BINARY_DIR}/test-data/${name})
  set(maker test_data_${name})
  string(REPLACE "-" "_" maker ${maker})
  if(NOT TARGET ${maker})
    set(stamp ${CMAKE_BINARY_DIR}/test-data/${name}.made)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder} ${stamp}
      COMMAND /usr/bin/python3 ${script} ${folder} > ${CMAKE_BINARY_DIR}/test-data/${name}.log
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${script} ${ARG_DEPENDS}
      COMMENT "Making the test data ${name}"
      VERBATIM)
    add_custom_target(${maker} DEPENDS ${stamp})
  endif()
  add_dependencies(${test_target} ${maker})
endfunction()

# GCC 12 reports std::string concatenations it inlined as overlapping copies (-Wrestrict), a
# false positive of its flow analysis that GCC 13 no longer makes.
function(parch_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()

# Tests and benchmarks build many short-lived strings in one function; GCC 12 then reports
# std::string copies it inlined as out of bounds (false positives of its -O2 flow analysis).
function(parch_test_warnings target)
  parch_warnings(${target})
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
endfunction()

# parch_fuzz(<target> <source> DEPENDS <targets...> [LAYERS <layers...>])
#   A libFuzzer target; tools/run-fuzz.sh runs every one of them for a bounded time. LAYERS
#   shows it further layers whose headers it uses without linking their modules.
function(parch_fuzz target source)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LAYERS" ${ARGN})
  add_executable(${target} ${source})
  if(ARG_LAYERS)
    parch_consumer_view(${target} ${target} DEPENDS ${ARG_DEPENDS} LAYERS ${ARG_LAYERS})
  else()
    parch_consumer_view(${target} fuzz DEPENDS ${ARG_DEPENDS})
  endif()
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY PARCH_FUZZ_TARGETS ${target})
endfunction()
