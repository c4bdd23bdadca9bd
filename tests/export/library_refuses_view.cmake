# The exports' own headers build with their include paths, while the editing view, the problem
# editor's shell and the Word server the writers drive do not.
set(library "export library")
set(cases
  "ok|#include \"export/html_exporter.h\""
  "refused|#include \"view/edit_view_controller.h\""
  "refused|#include \"editor/frame_view.h\""
  "refused|#include \"export/word_server/word_server_model.h\"")
include(${CMAKE_CURRENT_LIST_DIR}/../support/include_fence.cmake)
