# libheif with libde265 decoding HEVC (both third_party/, unchanged), as the imported target
# trapella::heif. Built static in every tree, decoding HEVC only: no encoder, no other codec,
# no plug-in loading at run time, no tools.
include(ExternalProject)
set(de265 "${CMAKE_BINARY_DIR}/libde265")
set(heif "${CMAKE_BINARY_DIR}/libheif")
set(de265_args)
if(WIN32)
  # mingw-w64's GCC keeps the stack 16-byte aligned only, so 32-byte AVX values spilled there
  # fault: the SSE kernels only.
  set(de265_args -DENABLE_AVX2=OFF -DENABLE_AVX512=OFF)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(sse_flags "-msse2 -mfpmath=sse")
endif()

ExternalProject_Add(libde265
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/third_party/libde265-1.1.1"
  BINARY_DIR "${de265}/build"
  INSTALL_DIR "${de265}/install"
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    "-DCMAKE_C_FLAGS=${sse_flags}" "-DCMAKE_CXX_FLAGS=${sse_flags}"
    -DBUILD_SHARED_LIBS=OFF -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF -DWITH_FUZZERS=OFF
    ${de265_args}
  BUILD_BYPRODUCTS "${de265}/install/lib/libde265.a"
  UPDATE_COMMAND "" PATCH_COMMAND "")

ExternalProject_Add(libheif
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/third_party/libheif-1.23.1"
  BINARY_DIR "${heif}/build"
  INSTALL_DIR "${heif}/install"
  DEPENDS libde265
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    "-DCMAKE_C_FLAGS=${sse_flags}" "-DCMAKE_CXX_FLAGS=${sse_flags} -DLIBDE265_STATIC_BUILD"
    -DBUILD_SHARED_LIBS=OFF -DENABLE_PLUGIN_LOADING=OFF
    -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF
    -DLIBDE265_INCLUDE_DIR=${de265}/install/include -DLIBDE265_LIBRARY=${de265}/install/lib/libde265.a
    -DWITH_X265=OFF -DWITH_X264=OFF -DWITH_KVAZAAR=OFF -DWITH_OpenH264_DECODER=OFF -DWITH_AOM_DECODER=OFF
    -DWITH_AOM_ENCODER=OFF -DWITH_DAV1D=OFF -DWITH_SvtEnc=OFF -DWITH_RAV1E=OFF -DWITH_JPEG_DECODER=OFF
    -DWITH_JPEG_ENCODER=OFF -DWITH_OpenJPEG_DECODER=OFF -DWITH_OpenJPEG_ENCODER=OFF -DWITH_FFMPEG_DECODER=OFF
    -DWITH_OPENJPH_ENCODER=OFF -DWITH_VVDEC=OFF -DWITH_VVENC=OFF -DWITH_UVG266=OFF
    -DWITH_LIBSHARPYUV=OFF -DWITH_EXAMPLES=OFF -DWITH_GDK_PIXBUF=OFF -DWITH_HEADER_COMPRESSION=OFF
    -DBUILD_TESTING=OFF -DBUILD_DOCUMENTATION=OFF -DWITH_FUZZERS=OFF
  BUILD_BYPRODUCTS "${heif}/install/lib/libheif.a"
  UPDATE_COMMAND "" PATCH_COMMAND "")
file(MAKE_DIRECTORY "${heif}/install/include" "${de265}/install/include")
find_package(Threads REQUIRED)
add_library(trapella_heif STATIC IMPORTED GLOBAL)
set_target_properties(trapella_heif PROPERTIES
  IMPORTED_LOCATION "${heif}/install/lib/libheif.a"
  INTERFACE_INCLUDE_DIRECTORIES "${heif}/install/include;${de265}/install/include"
  INTERFACE_COMPILE_DEFINITIONS "LIBHEIF_STATIC_BUILD;LIBDE265_STATIC_BUILD")
target_link_libraries(trapella_heif INTERFACE "${de265}/install/lib/libde265.a" Threads::Threads)
add_dependencies(trapella_heif libheif)
add_library(trapella::heif ALIAS trapella_heif)
