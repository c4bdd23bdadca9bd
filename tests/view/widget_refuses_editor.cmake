# The view's widget builds with its include paths, while the problem editor's shell and its
# exports do not.
set(library "view widget library")
set(cases
  "ok|#include \"view/sorel_view.h\""
  "refused|#include \"editor/frame_view.h\""
  "refused|#include \"export/html_exporter.h\"")
include(${CMAKE_CURRENT_LIST_DIR}/../support/include_fence.cmake)
