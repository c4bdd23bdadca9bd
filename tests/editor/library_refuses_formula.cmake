# The problem editor builds with its include paths, while the formula editor's code and the
# update patch do not.
set(library "problem editor library")
set(cases
  "ok|#include \"editor/main_frame.h\""
  "ok|#include \"view/sorel_view.h\""
  "ok|#include \"export/html_exporter.h\""
  "refused|#include \"formula/vumat_doc.h\""
  "refused|#include \"formula/window/main_frame.h\""
  "refused|#include \"patch/patch_file.h\"")
include(${CMAKE_CURRENT_LIST_DIR}/../support/include_fence.cmake)
