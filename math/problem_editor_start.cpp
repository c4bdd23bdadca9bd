#include "math/problem_editor_start.h"

#include "base/gdi_cache.h"
#include "math/formula_family.h"
#include "nodes/kanbun_cell.h"
#include "nodes/node_archive.h"

void StartProblemEditorModel()
{
    CreateGdiResources();
    // The node classes a paper's nodes are copied and stored through by class name: a paper
    // whose name field is copied onto its pages needs them to open.
    RegisterNodeClasses(ProgramClassRegistry(), NODE_PROGRAM::ProblemEditor);
    RegisterMathClasses(ProgramClassRegistry());
    RegisterFormulaFamily();
    // Typing into a kanbun cell's boxes makes kanbun characters, in the paper as in the
    // reading-mark dialog, whether or not the dialog has run.
    RegisterKanbunFamily();
}
