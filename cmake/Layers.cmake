# The layers held by the build: a library sees only its own folder and those of the libraries it
# links. Each folder is reached through a root of its own in the build tree that holds nothing else
# (a link to the folder under its path), so "platform/..." in the engine or "engine/..." in the rules
# is simply not found and the build stops at that include.
function(qv_layer_root target scope folder)
  string(MAKE_C_IDENTIFIER "${folder}" _name)
  set(_root ${CMAKE_BINARY_DIR}/layers/${_name})
  get_filename_component(_parent ${_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  if(NOT IS_SYMLINK ${_root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${_root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${_root})
endfunction()
