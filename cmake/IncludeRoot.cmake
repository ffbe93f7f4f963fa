# The libraries of src/ and spi/, one a layer or a decoder. Each sees its own folders and,
# through what it links, the layers below; never src/ or spi/ as a whole, so an include that
# points up, or into another plug-in, does not build.
#
#   trapella_include_root(TARGET PATH...) gives TARGET an include root of its own in the build
#   tree holding a link to each PATH (a folder or a file, relative to the calling folder), so its sources and
#   its users write "PATH/..." as everywhere else.
function(trapella_include_root target)
  set(root "${CMAKE_CURRENT_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${root}")  # removes the links, not what they point at
  foreach(path IN LISTS ARGN)
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${path}" "${root}/${path}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

