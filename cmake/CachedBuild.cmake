# Third-party libraries built once per machine and reused by every checkout and build tree.
#
# trapella_cached_library(<name>
#   SOURCE_DIR <dir>         the library's sources
#   PREFIX_VAR <var>         set to the entry's folder: the install prefix of the build
#   INCLUDE_VAR <var>        set to this tree's copy of the entry's include/ (imported targets
#                            must name a folder that exists when the tree is configured); the
#                            entry's path is written beside it, in third-party/<name>/entry
#   OUTPUTS <files...>       what the entry must hold, relative to it (lib/libfoo.a ...)
#   [VERSION <version>]      else read from debian/changelog, or from the folder's name
#   [DEPENDS <names...>]     cached libraries this one is built against
#   [KEY <strings...>]       anything else that decides the build (a system library's version)
#   EXTERNAL <args...>)      ExternalProject_Add's arguments; <INSTALL_DIR> is the entry
#
# The entry lives in the user's cache folder (TRAPELLA_CACHE_DIR, else $XDG_CACHE_HOME/trapella
# or ~/.cache/trapella), named by the library, its version, the target and a hash of everything
# that makes the build: the sources' bytes, the arguments, the compiler (its -v and its cc1),
# the toolchain file, the build tools and the entries it depends on. A change of any of them
# gives a new entry. A build installs into a staging folder of its own, writes a manifest of
# every file's SHA-256 there and then renames it into place: a half-written entry never has the
# entry's name. An entry whose files do not match its manifest is thrown away and built again.
# <name> is a target either way, for add_dependencies.
include(ExternalProject)

set(TRAPELLA_CACHE_DIR "" CACHE PATH "Where built third-party libraries are kept for every checkout (empty: the user's cache folder)")
if(TRAPELLA_CACHE_DIR)
  set(_trapella_cache_root "${TRAPELLA_CACHE_DIR}")
elseif(DEFINED ENV{TRAPELLA_CACHE_DIR})
  set(_trapella_cache_root "$ENV{TRAPELLA_CACHE_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_trapella_cache_root "$ENV{XDG_CACHE_HOME}/trapella")
else()
  set(_trapella_cache_root "$ENV{HOME}/.cache/trapella")
endif()
set(_trapella_cache_scripts "${CMAKE_CURRENT_LIST_DIR}")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The arguments of a library built with CMake and installed into its entry: this tree's toolchain,
# a release build.
set(TRAPELLA_EXTERNAL_CMAKE_ARGS
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_INSTALL_LIBDIR=lib)

# What every entry of this tree shares: the compilers and tools that build it.
function(_trapella_toolchain_identity out)
  get_property(known GLOBAL PROPERTY _trapella_toolchain_identity SET)
  if(known)
    get_property(identity GLOBAL PROPERTY _trapella_toolchain_identity)
    set(${out} "${identity}" PARENT_SCOPE)
    return()
  endif()
  set(identity "cmake ${CMAKE_VERSION}\n${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR} ${CMAKE_SIZEOF_VOID_P}\n")
  foreach(compiler IN ITEMS ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER})  # those the project enabled
    execute_process(COMMAND "${compiler}" -v ERROR_VARIABLE said OUTPUT_VARIABLE said_out)
    string(APPEND identity "${compiler}\n${said}${said_out}")
    file(SHA256 "${compiler}" driver)
    string(APPEND identity "driver ${driver}\n")
    foreach(part cc1 cc1plus as)
      execute_process(COMMAND "${compiler}" -print-prog-name=${part} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${path}")
        find_program(_trapella_part_path "${path}" NO_CACHE)
        set(path "${_trapella_part_path}")
        unset(_trapella_part_path)
      endif()
      if(path AND EXISTS "${path}")
        file(SHA256 "${path}" part_hash)
        string(APPEND identity "${part} ${part_hash}\n")
      endif()
    endforeach()
  endforeach()
  if(CMAKE_TOOLCHAIN_FILE)
    file(SHA256 "${CMAKE_TOOLCHAIN_FILE}" toolchain)
    string(APPEND identity "toolchain ${toolchain}\n")
  endif()
  foreach(tool nasm meson ninja)
    find_program(_trapella_tool ${tool} NO_CACHE)
    if(_trapella_tool)
      execute_process(COMMAND "${_trapella_tool}" --version OUTPUT_VARIABLE version ERROR_VARIABLE version)
      string(APPEND identity "${tool} ${version}\n")
    endif()
    unset(_trapella_tool)
  endforeach()
  set_property(GLOBAL PROPERTY _trapella_toolchain_identity "${identity}")
  set(${out} "${identity}" PARENT_SCOPE)
endfunction()

function(_trapella_source_version dir out)
  if(EXISTS "${dir}/debian/changelog")
    file(STRINGS "${dir}/debian/changelog" first LIMIT_COUNT 1)
    if(first MATCHES "\\(([0-9]+:)?([^)]+)\\)")  # the version without its epoch
      set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
      return()
    endif()
  endif()
  get_filename_component(folder "${dir}" NAME)
  if(folder MATCHES "-([0-9][0-9.]*)$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "unknown" PARENT_SCOPE)
  endif()
endfunction()

function(trapella_cached_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_DIR;PREFIX_VAR;INCLUDE_VAR;VERSION" "OUTPUTS;DEPENDS;KEY;EXTERNAL")
  if(NOT arg_VERSION)
    _trapella_source_version("${arg_SOURCE_DIR}" arg_VERSION)
  endif()
  string(REPLACE "~" "-" version "${arg_VERSION}")
  string(REPLACE ":" "-" version "${version}")

  _trapella_toolchain_identity(identity)
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${_trapella_cache_scripts}/tree-hash.py" "${arg_SOURCE_DIR}"
                  OUTPUT_VARIABLE sources OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # The arguments as any checkout writes them: its own folders named by role.
  string(REPLACE ";" " " external "${arg_EXTERNAL}")
  if(CMAKE_TOOLCHAIN_FILE)
    string(REPLACE "${CMAKE_TOOLCHAIN_FILE}" "<toolchain>" external "${external}")
  endif()
  string(REPLACE "${CMAKE_BINARY_DIR}" "<build>" external "${external}")
  string(REPLACE "${CMAKE_SOURCE_DIR}" "<source>" external "${external}")
  set(depends_keys "")
  foreach(dependency IN LISTS arg_DEPENDS)
    get_property(dependency_entry GLOBAL PROPERTY _trapella_cached_${dependency})
    string(APPEND depends_keys "${dependency} ${dependency_entry}\n")
  endforeach()
  string(SHA256 key "entry format 1\n${name} ${arg_VERSION}\n${identity}sources ${sources}\n${external}\n${arg_KEY}\n${depends_keys}")
  string(SUBSTRING "${key}" 0 20 key)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" target)
  set(entry "${_trapella_cache_root}/${name}-${version}-${target}-${key}")
  set_property(GLOBAL PROPERTY _trapella_cached_${name} "${entry}")
  set(${arg_PREFIX_VAR} "${entry}" PARENT_SCOPE)
  set(mirror "${CMAKE_BINARY_DIR}/third-party/${name}/include")
  file(MAKE_DIRECTORY "${mirror}")
  # Where the entry is, for scripts that link it without CMake (scripts/fuzz).
  file(WRITE "${CMAKE_BINARY_DIR}/third-party/${name}/entry" "${entry}\n")
  if(arg_INCLUDE_VAR)
    set(${arg_INCLUDE_VAR} "${mirror}" PARENT_SCOPE)
  endif()

  if(EXISTS "${entry}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -DENTRY=${entry} -DMODE=verify -P "${_trapella_cache_scripts}/CachedEntry.cmake"
                    RESULT_VARIABLE damaged OUTPUT_QUIET ERROR_QUIET)
    if(NOT damaged)
      message(STATUS "${name} ${arg_VERSION}: built before, in ${entry}")
      if(EXISTS "${entry}/include")
        file(COPY "${entry}/include/" DESTINATION "${mirror}")
      endif()
      add_custom_target(${name})
      foreach(dependency IN LISTS arg_DEPENDS)
        add_dependencies(${name} ${dependency})
      endforeach()
      return()
    endif()
    message(STATUS "${name} ${arg_VERSION}: ${entry} is damaged: building it again")
    execute_process(COMMAND "${CMAKE_COMMAND}" -DENTRY=${entry} -DMODE=discard -P "${_trapella_cache_scripts}/CachedEntry.cmake")
  endif()

  string(RANDOM LENGTH 12 unique)
  set(staging "${_trapella_cache_root}/.staging/${name}-${target}-${key}-${unique}")
  string(REPLACE ";" "|" outputs "${arg_OUTPUTS}")
  set(byproducts)
  foreach(output IN LISTS arg_OUTPUTS)
    list(APPEND byproducts "${entry}/${output}")
  endforeach()
  ExternalProject_Add(${name}
    SOURCE_DIR "${arg_SOURCE_DIR}"
    PREFIX "${CMAKE_BINARY_DIR}/third-party/${name}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/third-party/${name}/build"
    INSTALL_DIR "${staging}"
    DEPENDS ${arg_DEPENDS}
    UPDATE_COMMAND "" PATCH_COMMAND ""
    ${arg_EXTERNAL})
  ExternalProject_Add_Step(${name} publish
    COMMAND "${CMAKE_COMMAND}" -DENTRY=${entry} -DSTAGING=${staging} -DMIRROR=${mirror} "-DOUTPUTS=${outputs}"
            -DMODE=publish -P "${_trapella_cache_scripts}/CachedEntry.cmake"
    DEPENDEES install
    BYPRODUCTS ${byproducts}
    COMMENT "Keeping ${name} for every checkout in ${entry}")
endfunction()
