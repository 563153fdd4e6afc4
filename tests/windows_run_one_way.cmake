# The program stands in layers, lowest first: the core, the program any front end shows
# (src/program), the widget kit, the windows, the main window. A file may include from its own
# layer and those below it, never from one above, so a window can be read, changed or added
# without the main window in view, and the program without any window.
set(layers core program kit windows app)
set(core_folders settings playlist catalogue finder scan tags platform cli)
set(bad "")

# Every file under src/FOLDER for each FOLDER given, whose include lines match `pattern` (the
# part after the opening quote or angle bracket), goes into `bad` under `label`.
function(forbid_includes label pattern)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE files ${ROOT}/src/${folder}/*)
    foreach(f ${files})
      file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${pattern}")
      if(hits)
        list(APPEND bad "${f} (${label}): ${hits}")
      endif()
    endforeach()
  endforeach()
  set(bad ${bad} PARENT_SCOPE)
endfunction()

list(LENGTH layers count)
math(EXPR last "${count} - 2")
foreach(i RANGE ${last})
  list(GET layers ${i} layer)
  if(layer STREQUAL "core")
    set(folders ${core_folders})
  else()
    set(folders ${layer})
  endif()
  math(EXPR next "${i} + 1")
  list(SUBLIST layers ${next} -1 above)
  list(JOIN above "|" above_alternatives)
  forbid_includes(${layer} "(${above_alternatives})/" ${folders})
endforeach()

# The program is the only owner of set.ini for the windows: no file of the Qt front end includes
# a settings-file header, so none can read or write the file behind the program's back.
set(qt_layers kit windows app)
forbid_includes("Qt front end" "settings/(Ini[A-Za-z]*|SettingsFile|Options)\\.h" ${qt_layers})
# The program includes no toolkit at all, nor a front end.
forbid_includes(program "(Q[A-Za-z]*[>/]|qt|windows\\.h|win32/)" program)

# The Win32 windows (src/win32) stand on the program beside the Qt ones: they include no Qt
# header and nothing of the Qt layers, and no file of the core, the program or the Qt layers
# includes them.
list(JOIN qt_layers "|" qt_alternatives)
forbid_includes(win32 "(Q[A-Za-z]*[>/]|qt|(${qt_alternatives})/)" win32)
forbid_includes("below win32" "win32/" ${core_folders} program ${qt_layers})

if(bad)
  list(JOIN bad "\n" shown)
  message(FATAL_ERROR "files include from a layer above their own:\n${shown}")
endif()
