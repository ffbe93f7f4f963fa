# libjpeg (6b API) as the imported target trapella::jpeg.
# Natively: the system's libjpeg-turbo. For Windows: the same version's sources (fetched by
# scripts/setup from Debian's source package) built static with the SIMD code, once per machine
# (CachedBuild.cmake).
set(TRAPELLA_JPEG_SOURCE "${CMAKE_SOURCE_DIR}/.deps/libjpeg-turbo" CACHE PATH "libjpeg-turbo sources")
if(NOT EXISTS "${TRAPELLA_JPEG_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "libjpeg-turbo sources missing in ${TRAPELLA_JPEG_SOURCE}: run scripts/setup")
endif()
if(WIN32)
  # The library alone (no tools, tests or TurboJPEG API), kept for every checkout.
  set(copy ${CMAKE_COMMAND} -E copy)
  trapella_cached_library(libjpeg-turbo
    SOURCE_DIR "${TRAPELLA_JPEG_SOURCE}"
    PREFIX_VAR prefix
    INCLUDE_VAR include
    OUTPUTS lib/libjpeg.a include/jpeglib.h include/jconfig.h
    EXTERNAL
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
        -DCMAKE_ASM_NASM_COMPILER=nasm
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target jpeg-static
      INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory <INSTALL_DIR>/lib <INSTALL_DIR>/include
        COMMAND ${copy} <BINARY_DIR>/libjpeg.a <INSTALL_DIR>/lib/
        COMMAND ${copy} <BINARY_DIR>/jconfig.h <SOURCE_DIR>/jpeglib.h <SOURCE_DIR>/jmorecfg.h
                        <SOURCE_DIR>/jerror.h <INSTALL_DIR>/include/)
  add_library(trapella_jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(trapella_jpeg PROPERTIES
    IMPORTED_LOCATION "${prefix}/lib/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${include}")
  add_dependencies(trapella_jpeg libjpeg-turbo)
  add_library(trapella::jpeg ALIAS trapella_jpeg)
else()
  find_package(JPEG REQUIRED)
  add_library(trapella::jpeg ALIAS JPEG::JPEG)
endif()

# libjpeg-turbo's lossless transformations (transupp.c, the code behind jpegtran -crop), which
# the library itself does not contain: built from the same sources, against the library in use
# (natively the system's, of the same Debian version).
add_library(trapella_jpeg_transform STATIC "${TRAPELLA_JPEG_SOURCE}/transupp.c")
target_include_directories(trapella_jpeg_transform
  PRIVATE "${CMAKE_SOURCE_DIR}/cmake/jpeg-transform"
  PUBLIC "${TRAPELLA_JPEG_SOURCE}")
target_link_libraries(trapella_jpeg_transform PUBLIC trapella::jpeg)
# The library's own headers (jconfig.h and jpeglib.h of the build in use) before the sources'.
get_target_property(jpeg_includes trapella::jpeg INTERFACE_INCLUDE_DIRECTORIES)
if(jpeg_includes)
  target_include_directories(trapella_jpeg_transform BEFORE PUBLIC ${jpeg_includes})
endif()
target_compile_options(trapella_jpeg_transform PRIVATE -w)  # the library's code, as it comes
add_library(trapella::jpeg_transform ALIAS trapella_jpeg_transform)
