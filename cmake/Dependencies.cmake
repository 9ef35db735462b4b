# Outside libraries, found once for every module. Each becomes an imported target
# named Parch::<name> so modules link them by one name.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

foreach(pair
    "fontconfig;fontconfig" "freetype;freetype2" "cairo;cairo" "lcms2;lcms2"
    "xml2;libxml-2.0" "icu;icu-uc" "curl;libcurl" "sdl2;sdl2" "openjp2;libopenjp2"
    "png;libpng" "tiff;libtiff-4")
  list(GET pair 0 name)
  list(GET pair 1 module)
  pkg_check_modules(PARCH_PC_${name} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(PARCH_PC_${name}_FOUND)
    add_library(Parch::${name} ALIAS PkgConfig::PARCH_PC_${name})
  endif()
endforeach()

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h)
find_library(FREEIMAGE_LIBRARY freeimage)
if(FREEIMAGE_INCLUDE_DIR AND FREEIMAGE_LIBRARY)
  add_library(Parch::freeimage UNKNOWN IMPORTED GLOBAL)
  set_target_properties(Parch::freeimage PROPERTIES
    IMPORTED_LOCATION ${FREEIMAGE_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FREEIMAGE_INCLUDE_DIR})
endif()

find_package(JPEG)
if(JPEG_FOUND)
  add_library(Parch::jpeg ALIAS JPEG::JPEG)
endif()

if(PARCH_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PARCH_BUILD_TESTS OR PARCH_BUILD_BENCH)
  # Text layout of a peer: benchmarks compare with it, hint tests measure against it.
  pkg_check_modules(PARCH_PC_pangocairo REQUIRED IMPORTED_TARGET GLOBAL pangocairo)
  add_library(Parch::pangocairo ALIAS PkgConfig::PARCH_PC_pangocairo)
endif()
if(PARCH_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  # Peers that benchmarks run in-process; only bench targets link them.
  pkg_check_modules(PARCH_PC_qpdf REQUIRED IMPORTED_TARGET GLOBAL libqpdf)
  # Its headers without the deprecated PointerHolder, which they warn about otherwise.
  set_property(TARGET PkgConfig::PARCH_PC_qpdf APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS POINTERHOLDER_TRANSITION=4)
  add_library(Parch::qpdf ALIAS PkgConfig::PARCH_PC_qpdf)
  pkg_check_modules(PARCH_PC_poppler_cpp REQUIRED IMPORTED_TARGET GLOBAL poppler-cpp)
  add_library(Parch::poppler_cpp ALIAS PkgConfig::PARCH_PC_poppler_cpp)
  pkg_check_modules(PARCH_PC_pixman REQUIRED IMPORTED_TARGET GLOBAL pixman-1)
  add_library(Parch::pixman ALIAS PkgConfig::PARCH_PC_pixman)
  pkg_check_modules(PARCH_PC_magickpp REQUIRED IMPORTED_TARGET GLOBAL Magick++)
  add_library(Parch::magickpp ALIAS PkgConfig::PARCH_PC_magickpp)
  find_library(PARCH_JBIG2DEC_LIBRARY jbig2dec REQUIRED)
  add_library(Parch::jbig2dec UNKNOWN IMPORTED GLOBAL)
  set_target_properties(Parch::jbig2dec PROPERTIES IMPORTED_LOCATION ${PARCH_JBIG2DEC_LIBRARY})
endif()

# Static archives in place of shared libraries, for programs whose start-up is measured as a
# whole (a command-line tool started once per page): every dynamically loaded library costs
# mapping, relocation and page faults at each start. A program asks for it with
# parch_link_dependencies_statically(); for every other target the libraries stay shared.
# Each pkg-config library gets its whole closure in link order (the last of repeated names
# kept), the drawing and codec libraries below as archives. The rest stays shared: the C
# library, libraries found by CMake's own modules (zlib, libjpeg), fontconfig (platform/os opens
# it by name and hands its configuration over, so one copy must serve both) and the X libraries
# cairo lists, which the linker drops as nothing here calls them.
set(parch_static_archives cairo pixman-1 freetype brotlidec brotlicommon png16 tiff webp sharpyuv
    Lerc jbig zstd lzma deflate openjp2)
foreach(name freetype cairo openjp2 png tiff)
  if(NOT TARGET PkgConfig::PARCH_PC_${name})
    continue()
  endif()
  set(closure ${PARCH_PC_${name}_STATIC_LIBRARIES})
  list(REVERSE closure)
  list(REMOVE_DUPLICATES closure)
  list(REVERSE closure)
  set(static_items)
  foreach(library IN LISTS closure)
    string(MAKE_C_IDENTIFIER "${library}" id)
    find_library(PARCH_ARCHIVE_${id} NAMES lib${library}.a NO_CACHE)
    if(library IN_LIST parch_static_archives AND PARCH_ARCHIVE_${id})
      list(APPEND static_items "${PARCH_ARCHIVE_${id}}")
    else()
      list(APPEND static_items "-l${library}")
    endif()
  endforeach()
  get_target_property(shared_items PkgConfig::PARCH_PC_${name} INTERFACE_LINK_LIBRARIES)
  set(chosen)
  foreach(item IN LISTS shared_items)
    list(APPEND chosen "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:PARCH_STATIC_DEPENDENCIES>>>:${item}>")
  endforeach()
  foreach(item IN LISTS static_items)
    list(APPEND chosen "$<$<BOOL:$<TARGET_PROPERTY:PARCH_STATIC_DEPENDENCIES>>:${item}>")
  endforeach()
  set_property(TARGET PkgConfig::PARCH_PC_${name} PROPERTY INTERFACE_LINK_LIBRARIES "${chosen}")
endforeach()

function(parch_link_dependencies_statically target)
  # Sanitizer builds are not timed, and their runtimes expect the usual shared C++ library.
  if(PARCH_SANITIZE)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY PARCH_STATIC_DEPENDENCIES ON)
  target_link_options(${target} PRIVATE LINKER:--as-needed -static-libstdc++ -static-libgcc)
endfunction()
