# The Word server's own headers, the Word codes and the layers build with its include paths,
# while the writers that drive it and the rest of the exports do not.
set(library "Word server library")
set(cases
  "ok|#include \"export/word_server/word_server_model.h\""
  "ok|#include \"export/word_codes.h\""
  "ok|#include \"printfile/fo_tree.h\""
  "refused|#include \"export/word_writer.h\""
  "refused|#include \"export/automation_wrappers.h\""
  "refused|#include \"view/edit_view_controller.h\"")
include(${CMAKE_CURRENT_LIST_DIR}/../support/include_fence.cmake)
