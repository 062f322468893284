# Writes the list of the game's resource files with their sizes, one "SIZE PATH" a line.
#   cmake -DROOT=DIR -DLIST=FILE -DOUTPUT=FILE -P write_manifest.cmake
# LIST names the files, relative to ROOT, one a line.
file(STRINGS ${LIST} _files)
set(_text "")
foreach(_file IN LISTS _files)
  file(SIZE ${ROOT}/${_file} _size)
  string(APPEND _text "${_size} ${_file}\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${_text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
