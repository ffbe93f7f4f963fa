# giflib's decoder as the target trapella::gif. Natively: the system's libgif. For Windows:
# Debian's giflib sources (fetched by scripts/setup, its security patches applied), the decoding
# files alone compiled into a static library.
if(WIN32)
  set(TRAPELLA_GIF_SOURCE "${CMAKE_SOURCE_DIR}/.deps/giflib" CACHE PATH "giflib sources")
  if(NOT EXISTS "${TRAPELLA_GIF_SOURCE}/dgif_lib.c")
    message(FATAL_ERROR "giflib sources missing in ${TRAPELLA_GIF_SOURCE}: run scripts/setup")
  endif()
  add_library(trapella_gif STATIC
    "${TRAPELLA_GIF_SOURCE}/dgif_lib.c" "${TRAPELLA_GIF_SOURCE}/gif_err.c"
    "${TRAPELLA_GIF_SOURCE}/gifalloc.c" "${TRAPELLA_GIF_SOURCE}/openbsd-reallocarray.c")
  target_include_directories(trapella_gif SYSTEM PUBLIC "${TRAPELLA_GIF_SOURCE}")
  target_compile_options(trapella_gif PRIVATE -O2 -w)
  add_library(trapella::gif ALIAS trapella_gif)
else()
  find_path(TRAPELLA_GIF_INCLUDE gif_lib.h REQUIRED)
  find_library(TRAPELLA_GIF_LIBRARY gif REQUIRED)
  add_library(trapella_gif INTERFACE)
  target_include_directories(trapella_gif SYSTEM INTERFACE "${TRAPELLA_GIF_INCLUDE}")
  target_link_libraries(trapella_gif INTERFACE "${TRAPELLA_GIF_LIBRARY}")
  add_library(trapella::gif ALIAS trapella_gif)
endif()
