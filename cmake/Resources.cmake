# Windows resources: the version information every shipped file carries, and the program's
# icon, drawn at build time by src/app/res/make-icon.py.

# The system's Python, where the set-up installs Pillow (python3-pil); a python3 of one's own
# earlier on PATH may lack it.
find_program(TRAPELLA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(TRAPELLA_PYTHON NAMES python3)
execute_process(COMMAND "${TRAPELLA_PYTHON}" -c "import PIL" RESULT_VARIABLE pil_missing OUTPUT_QUIET ERROR_QUIET)
if(pil_missing)
  message(FATAL_ERROR "${TRAPELLA_PYTHON} cannot import PIL, which draws the icon: run scripts/setup (python3-pil)")
endif()

# trapella_resources(TARGET FILE_NAME DESCRIPTION [EXTRA_RC_LINES]): compiles a resource script
# with the version information of TARGET (its file name FILE_NAME, its description) and any
# further resource lines into it.
function(trapella_resources target fileName description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(TRAPELLA_RC_FILETYPE VFT_APP)
  else()
    set(TRAPELLA_RC_FILETYPE VFT_DLL)
  endif()
  set(TRAPELLA_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(TRAPELLA_RC_FILE_NAME "${fileName}")
  get_filename_component(TRAPELLA_RC_INTERNAL_NAME "${fileName}" NAME_WE)
  set(TRAPELLA_RC_DESCRIPTION "${description}")
  string(JOIN "\n" TRAPELLA_RC_EXTRA ${ARGN})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in" "${script}" @ONLY)
  target_sources(${target} PRIVATE "${script}")
endfunction()
