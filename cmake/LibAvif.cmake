# libavif (third_party/, unchanged) with dav1d decoding AV1, as the imported target trapella::avif.
# Natively: dav1d is the system's (Debian's libdav1d-dev, the same version as the sources below).
# For Windows: Debian's dav1d sources (fetched by scripts/setup, its patches applied) built static
# with meson, its assembly through nasm. libavif is built static in every tree, decoding only:
# no encoder, no tools, no libyuv of the system. Both once per machine (CachedBuild.cmake).
set(TRAPELLA_AVIF_SOURCE "${CMAKE_SOURCE_DIR}/third_party/libavif-1.4.2")
set(avif_args)
# The 32-bit build does its floating point in SSE2, as the 64-bit build does: x87's extended
# precision rounds some samples one level apart from every other build.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(sse_flags "-msse2 -mfpmath=sse")
endif()

if(WIN32)
  set(TRAPELLA_DAV1D_SOURCE "${CMAKE_SOURCE_DIR}/.deps/dav1d" CACHE PATH "dav1d sources")
  if(NOT EXISTS "${TRAPELLA_DAV1D_SOURCE}/meson.build")
    message(FATAL_ERROR "dav1d sources missing in ${TRAPELLA_DAV1D_SOURCE}: run scripts/setup")
  endif()
  find_program(TRAPELLA_MESON meson REQUIRED)
  find_program(TRAPELLA_NINJA ninja REQUIRED)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(cpu_family x86)
  else()
    set(cpu_family x86_64)
  endif()
  set(cross "${CMAKE_BINARY_DIR}/third-party/dav1d-cross.txt")
  file(WRITE "${cross}"
    "[binaries]\n"
    "c = '${CMAKE_C_COMPILER}'\n"
    "ar = '${CMAKE_AR}'\n"
    "strip = '${CMAKE_STRIP}'\n"
    "windres = '${CMAKE_RC_COMPILER}'\n"
    "nasm = 'nasm'\n"
    "[host_machine]\n"
    "system = 'windows'\n"
    "cpu_family = '${cpu_family}'\n"
    "cpu = '${CMAKE_SYSTEM_PROCESSOR}'\n"
    "endian = 'little'\n")
  file(READ "${cross}" cross_text)
  trapella_cached_library(dav1d
    SOURCE_DIR "${TRAPELLA_DAV1D_SOURCE}"
    PREFIX_VAR dav1d
    OUTPUTS lib/libdav1d.a include/dav1d/dav1d.h
    KEY "${cross_text}"
    EXTERNAL
      CONFIGURE_COMMAND ${TRAPELLA_MESON} setup --cross-file "${cross}"
        --prefix <INSTALL_DIR> --libdir lib --buildtype release --default-library static
        -Denable_tools=false -Denable_tests=false -Denable_examples=false -Db_ndebug=true <BINARY_DIR> <SOURCE_DIR>
      BUILD_COMMAND ${TRAPELLA_NINJA} -C <BINARY_DIR>
      INSTALL_COMMAND ${TRAPELLA_MESON} install -C <BINARY_DIR> --quiet)
  list(APPEND avif_args -DDAV1D_INCLUDE_DIR=${dav1d}/include -DDAV1D_LIBRARY=${dav1d}/lib/libdav1d.a)
  set(dav1d_link "${dav1d}/lib/libdav1d.a")
  set(avif_depends dav1d)
  set(avif_key)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TRAPELLA_DAV1D REQUIRED IMPORTED_TARGET GLOBAL dav1d)
  set(dav1d_link PkgConfig::TRAPELLA_DAV1D)
  set(avif_depends)
  set(avif_key "system dav1d ${TRAPELLA_DAV1D_VERSION} ${TRAPELLA_DAV1D_LINK_LIBRARIES}")
endif()

trapella_cached_library(libavif
  SOURCE_DIR "${TRAPELLA_AVIF_SOURCE}"
  PREFIX_VAR prefix
  INCLUDE_VAR include
  OUTPUTS lib/libavif.a include/avif/avif.h
  DEPENDS ${avif_depends}
  KEY "${avif_key}"
  EXTERNAL
    CMAKE_ARGS
      ${TRAPELLA_EXTERNAL_CMAKE_ARGS}
      "-DCMAKE_C_FLAGS=${sse_flags}"
      -DBUILD_SHARED_LIBS=OFF -DAVIF_CODEC_DAV1D=SYSTEM -DAVIF_LIBYUV=OFF -DAVIF_LIBSHARPYUV=OFF
      -DAVIF_LIBXML2=OFF -DAVIF_JPEG=OFF -DAVIF_ZLIBPNG=OFF -DAVIF_BUILD_APPS=OFF -DAVIF_BUILD_TESTS=OFF
      ${avif_args})
find_package(Threads REQUIRED)
add_library(trapella_avif STATIC IMPORTED GLOBAL)
set_target_properties(trapella_avif PROPERTIES
  IMPORTED_LOCATION "${prefix}/lib/libavif.a"
  INTERFACE_INCLUDE_DIRECTORIES "${include}")
target_link_libraries(trapella_avif INTERFACE ${dav1d_link} Threads::Threads $<$<NOT:$<BOOL:${WIN32}>>:m>)
add_dependencies(trapella_avif libavif)
add_library(trapella::avif ALIAS trapella_avif)
