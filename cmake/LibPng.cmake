# libpng 1.6 with zlib as the imported target trapella::png.
# Natively: the system's libpng and zlib. For Windows: Debian's libpng1.6 sources (fetched by
# scripts/setup) built static, library only, against the static zlib of libz-mingw-w64-dev, once
# per machine (CachedBuild.cmake).
if(WIN32)
  set(TRAPELLA_PNG_SOURCE "${CMAKE_SOURCE_DIR}/.deps/libpng" CACHE PATH "libpng sources")
  if(NOT EXISTS "${TRAPELLA_PNG_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "libpng sources missing in ${TRAPELLA_PNG_SOURCE}: run scripts/setup")
  endif()
  # The static archive by its file name: the package also holds an import library of a zlib DLL.
  find_library(TRAPELLA_ZLIB_ARCHIVE NAMES libz.a)
  find_path(TRAPELLA_ZLIB_INCLUDE zlib.h)
  if(NOT TRAPELLA_ZLIB_ARCHIVE OR NOT TRAPELLA_ZLIB_INCLUDE)
    message(FATAL_ERROR "static zlib for ${CMAKE_SYSTEM_PROCESSOR} missing: run scripts/setup (libz-mingw-w64-dev)")
  endif()
  trapella_cached_library(libpng
    SOURCE_DIR "${TRAPELLA_PNG_SOURCE}"
    PREFIX_VAR prefix
    INCLUDE_VAR include
    OUTPUTS lib/libpng16.a include/png.h
    KEY "zlib ${TRAPELLA_ZLIB_ARCHIVE} ${TRAPELLA_ZLIB_INCLUDE}"
    EXTERNAL
      CMAKE_ARGS
        ${TRAPELLA_EXTERNAL_CMAKE_ARGS}
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
        -DZLIB_LIBRARY=${TRAPELLA_ZLIB_ARCHIVE} -DZLIB_INCLUDE_DIR=${TRAPELLA_ZLIB_INCLUDE})
  add_library(trapella_png STATIC IMPORTED GLOBAL)
  set_target_properties(trapella_png PROPERTIES
    IMPORTED_LOCATION "${prefix}/lib/libpng16.a"
    INTERFACE_INCLUDE_DIRECTORIES "${include};${TRAPELLA_ZLIB_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${TRAPELLA_ZLIB_ARCHIVE}")
  add_dependencies(trapella_png libpng)
  add_library(trapella::png ALIAS trapella_png)
else()
  find_package(PNG REQUIRED)
  add_library(trapella::png ALIAS PNG::PNG)
endif()
