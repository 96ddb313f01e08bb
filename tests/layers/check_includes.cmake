# Reads every #include "..." of the program's layers and of the stand-in
# machine's rooms under ROOT and fails on one that points up (or sideways
# where no arrow goes):
#   driver -> editor -> run -> messages -> config, with window below all but
#   config and run (run reaches a window only through messages), and pc/
#   below everything; inside pc/: exec -> dos -> face -> machine.
# cmake -DROOT=<tree> [-DEXPECTED="<file> -> <target>;..."] -P check_includes.cmake
# With EXPECTED the check passes only when it finds exactly those.
set(pc_rooms pc/machine pc/face pc/dos pc/exec)
set(allowed_pc/machine "")
set(allowed_pc/face pc/machine)
set(allowed_pc/dos pc/face pc/machine)
set(allowed_pc/exec pc/dos pc/face pc/machine)
set(allowed_window ${pc_rooms})
set(allowed_config ${pc_rooms})
set(allowed_messages config window ${pc_rooms})
set(allowed_run messages config ${pc_rooms})
set(allowed_editor run messages config window ${pc_rooms})
set(allowed_driver editor run messages config window ${pc_rooms})
set(layers ${pc_rooms} window config messages run editor driver)

# The layer a path inside the tree belongs to, or "" for none.
function(layer_of path out)
  set(found "")
  foreach(l ${layers})
    if(path MATCHES "^${l}/")
      set(found ${l})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(found_up "")
foreach(l ${layers})
  file(GLOB files RELATIVE ${ROOT} ${ROOT}/${l}/*.cpp ${ROOT}/${l}/*.h)
  foreach(f ${files})
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
      layer_of("${inc}" to)
      # A name without a layer folder is a neighbour in the same folder.
      if(to STREQUAL "" OR to STREQUAL l)
        continue()
      endif()
      list(FIND allowed_${l} ${to} at)
      if(at LESS 0)
        list(APPEND found_up "${f} -> ${inc}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(DEFINED EXPECTED)
  list(SORT found_up)
  list(SORT EXPECTED)
  if(NOT found_up STREQUAL EXPECTED)
    message(FATAL_ERROR "found: ${found_up}\nexpected: ${EXPECTED}")
  endif()
elseif(found_up)
  string(REPLACE ";" "\n  " text "${found_up}")
  message(FATAL_ERROR "includes against the arrows:\n  ${text}")
endif()
