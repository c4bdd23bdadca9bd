# The exports' own headers build with their include paths, while the editing view and the
# problem editor's shell do not.
set(library "export library")
set(cases
  "ok|#include \"export/html_exporter.h\""
  "refused|#include \"view/edit_view_controller.h\""
  "refused|#include \"editor/frame_view.h\"")
include(${CMAKE_CURRENT_LIST_DIR}/../support/include_fence.cmake)
