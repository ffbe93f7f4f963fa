# libwebp's decoder as the imported target trapella::webp. Natively: the system's libwebp (with
# libwebpdemux, whose animation decoder the tests take as a reference). For Windows: Debian's
# libwebp sources (fetched by scripts/setup, its security patches applied) built static: the
# decoder library alone, not the encoder or the tools.
if(WIN32)
  include(ExternalProject)
  set(TRAPELLA_WEBP_SOURCE "${CMAKE_SOURCE_DIR}/.deps/libwebp" CACHE PATH "libwebp sources")
  if(NOT EXISTS "${TRAPELLA_WEBP_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "libwebp sources missing in ${TRAPELLA_WEBP_SOURCE}: run scripts/setup")
  endif()
  set(build "${CMAKE_BINARY_DIR}/libwebp/build")
  ExternalProject_Add(libwebp
    SOURCE_DIR "${TRAPELLA_WEBP_SOURCE}"
    BINARY_DIR "${build}"
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DCMAKE_BUILD_TYPE=Release
      -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
      -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF
      -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target webpdecoder
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS "${build}/libwebpdecoder.a"
    UPDATE_COMMAND "" PATCH_COMMAND "")
  add_library(trapella_webp STATIC IMPORTED GLOBAL)
  set_target_properties(trapella_webp PROPERTIES
    IMPORTED_LOCATION "${build}/libwebpdecoder.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TRAPELLA_WEBP_SOURCE}/src")
  add_dependencies(trapella_webp libwebp)
  add_library(trapella::webp ALIAS trapella_webp)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TRAPELLA_WEBP REQUIRED IMPORTED_TARGET GLOBAL libwebp libwebpdemux)
  add_library(trapella::webp ALIAS PkgConfig::TRAPELLA_WEBP)
endif()
