# Runs the build's check for includes out of a folder on a small tree: it must stop on both ways
# of climbing out and on a quoted name without a folder, name them, and pass over a plain include.
# Run as: cmake -DCHECK=<refuse_relative_includes.cmake> -DWORK=<dir> -P relative_includes_refused.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/view/plain.cpp "#include \"view/plain.h\"\n#include <vector>\n")
file(WRITE ${WORK}/view/up.cpp "#include \"../editor/frame_view.h\"\n")
file(WRITE ${WORK}/export/through.h "  #  include \"view/../editor/frame_view.h\"\n")
file(WRITE ${WORK}/export/beside.cpp "#include \"automation_wrappers.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} "-DFOLDERS=view;export"
                        -DSTAMP=${WORK}/stamp -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "An include out of a folder passed the check")
endif()
foreach(name IN ITEMS view/up.cpp export/through.h export/beside.cpp)
  if(NOT output MATCHES "${name}:")
    message(FATAL_ERROR "The check does not name ${name}:\n${output}")
  endif()
endforeach()
if(output MATCHES "plain")
  message(FATAL_ERROR "The check refused a plain include:\n${output}")
endif()
file(REMOVE ${WORK}/view/up.cpp ${WORK}/export/through.h ${WORK}/export/beside.cpp)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} "-DFOLDERS=view;export"
                        -DSTAMP=${WORK}/stamp -P ${CHECK} RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/stamp)
  message(FATAL_ERROR "The check refused a tree of plain includes")
endif()
