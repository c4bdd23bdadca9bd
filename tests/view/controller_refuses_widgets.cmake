# The view controller's own headers build with its include paths, while Qt Widgets, in either
# spelling, and the widget of the view do not.
set(library "view controller")
set(cases
  "ok|#include \"view/edit_view_controller.h\""
  "refused|#include <QWidget>"
  "refused|#include <QtWidgets/QWidget>"
  "refused|#include \"view/sorel_view.h\"")
include(${CMAKE_CURRENT_LIST_DIR}/../support/include_fence.cmake)
