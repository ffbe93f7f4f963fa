# libwebp's decoder as the imported target trapella::webp. Natively: the system's libwebp (with
# libwebpdemux, whose animation decoder the tests take as a reference). For Windows: Debian's
# libwebp sources (fetched by scripts/setup, its security patches applied) built static: the
# decoder library alone, not the encoder or the tools, once per machine (CachedBuild.cmake).
if(WIN32)
  set(TRAPELLA_WEBP_SOURCE "${CMAKE_SOURCE_DIR}/.deps/libwebp" CACHE PATH "libwebp sources")
  if(NOT EXISTS "${TRAPELLA_WEBP_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "libwebp sources missing in ${TRAPELLA_WEBP_SOURCE}: run scripts/setup")
  endif()
  trapella_cached_library(libwebp
    SOURCE_DIR "${TRAPELLA_WEBP_SOURCE}"
    PREFIX_VAR prefix
    OUTPUTS lib/libwebpdecoder.a
    EXTERNAL
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
        -DCMAKE_BUILD_TYPE=Release
        -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF
        -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target webpdecoder
      INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory <INSTALL_DIR>/lib
        COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libwebpdecoder.a <INSTALL_DIR>/lib/)
  add_library(trapella_webp STATIC IMPORTED GLOBAL)
  set_target_properties(trapella_webp PROPERTIES
    IMPORTED_LOCATION "${prefix}/lib/libwebpdecoder.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TRAPELLA_WEBP_SOURCE}/src")
  add_dependencies(trapella_webp libwebp)
  add_library(trapella::webp ALIAS trapella_webp)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TRAPELLA_WEBP REQUIRED IMPORTED_TARGET GLOBAL libwebp libwebpdemux)
  add_library(trapella::webp ALIAS PkgConfig::TRAPELLA_WEBP)
endif()
