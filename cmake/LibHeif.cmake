# libheif with libde265 decoding HEVC (both third_party/, unchanged), as the imported target
# trapella::heif. Built static in every tree, decoding HEVC only: no encoder, no other codec,
# no plug-in loading at run time, no tools. Both once per machine (CachedBuild.cmake).
set(de265_args)
if(WIN32)
  # mingw-w64's GCC keeps the stack 16-byte aligned only, so 32-byte AVX values spilled there
  # fault: the SSE kernels only.
  set(de265_args -DENABLE_AVX2=OFF -DENABLE_AVX512=OFF)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(sse_flags "-msse2 -mfpmath=sse")
endif()

trapella_cached_library(libde265
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/third_party/libde265-1.1.1"
  PREFIX_VAR de265
  INCLUDE_VAR de265_include
  OUTPUTS lib/libde265.a include/libde265/de265.h
  EXTERNAL
  CMAKE_ARGS
    ${TRAPELLA_EXTERNAL_CMAKE_ARGS}
    "-DCMAKE_C_FLAGS=${sse_flags}" "-DCMAKE_CXX_FLAGS=${sse_flags}"
    -DBUILD_SHARED_LIBS=OFF -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF -DWITH_FUZZERS=OFF
    ${de265_args})

trapella_cached_library(libheif
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/third_party/libheif-1.23.1"
  PREFIX_VAR heif
  INCLUDE_VAR heif_include
  OUTPUTS lib/libheif.a include/libheif/heif.h
  DEPENDS libde265
  EXTERNAL
  CMAKE_ARGS
    ${TRAPELLA_EXTERNAL_CMAKE_ARGS}
    "-DCMAKE_C_FLAGS=${sse_flags}" "-DCMAKE_CXX_FLAGS=${sse_flags} -DLIBDE265_STATIC_BUILD"
    -DBUILD_SHARED_LIBS=OFF -DENABLE_PLUGIN_LOADING=OFF
    -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF
    -DLIBDE265_INCLUDE_DIR=${de265}/include -DLIBDE265_LIBRARY=${de265}/lib/libde265.a
    -DWITH_X265=OFF -DWITH_X264=OFF -DWITH_KVAZAAR=OFF -DWITH_OpenH264_DECODER=OFF -DWITH_AOM_DECODER=OFF
    -DWITH_AOM_ENCODER=OFF -DWITH_DAV1D=OFF -DWITH_SvtEnc=OFF -DWITH_RAV1E=OFF -DWITH_JPEG_DECODER=OFF
    -DWITH_JPEG_ENCODER=OFF -DWITH_OpenJPEG_DECODER=OFF -DWITH_OpenJPEG_ENCODER=OFF -DWITH_FFMPEG_DECODER=OFF
    -DWITH_OPENJPH_ENCODER=OFF -DWITH_VVDEC=OFF -DWITH_VVENC=OFF -DWITH_UVG266=OFF
    -DWITH_LIBSHARPYUV=OFF -DWITH_EXAMPLES=OFF -DWITH_GDK_PIXBUF=OFF -DWITH_HEADER_COMPRESSION=OFF
    -DBUILD_TESTING=OFF -DBUILD_DOCUMENTATION=OFF -DWITH_FUZZERS=OFF)
find_package(Threads REQUIRED)
add_library(trapella_heif STATIC IMPORTED GLOBAL)
set_target_properties(trapella_heif PROPERTIES
  IMPORTED_LOCATION "${heif}/lib/libheif.a"
  INTERFACE_INCLUDE_DIRECTORIES "${heif_include};${de265_include}"
  INTERFACE_COMPILE_DEFINITIONS "LIBHEIF_STATIC_BUILD;LIBDE265_STATIC_BUILD")
target_link_libraries(trapella_heif INTERFACE "${de265}/lib/libde265.a" Threads::Threads)
add_dependencies(trapella_heif libheif)
add_library(trapella::heif ALIAS trapella_heif)
