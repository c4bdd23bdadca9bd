// The caret-context tests of the editing commands: where the caret (and, for some, the anchor)
// stands decides whether a command applies. A refused command changes and shows nothing.
#pragma once

class CCaret;
class CEditNode;

// Each row is read alike by a command's menu state and by its handler.
enum class CaretContext {
    QuestionPart,       // inside a plain question part
    // What is put at the caret is saved: not on a page-break mark, whose block is saved empty.
    KeptContent,
    // A paragraph's alignment is saved: not on a page-break mark, whose line break is saved
    // without one. The left (top) alignment needs a question part besides.
    ParagraphAlignment,
    // A table or a picture in the line may go here: kept, and not inside a formula nor in a box
    // of a kanbun cell, which are saved without them.
    InlineBlock,
    // Formula mode and the formula templates: kept, and not in a box of a kanbun cell.
    FormulaInput,
    // A floating frame may start here: the caret stands directly in a plain question part.
    NewFloatingFrame,
    // An in-text answer may go here: not in a text box nor on a page-break mark, and not in a box
    // of a kanbun cell, which is saved as its text alone.
    InTextAnswer,
    // A selection may be wrapped in one: not in a text box nor on a page-break mark, not already
    // in an in-text answer, and not inside a formula.
    WrapInTextAnswer,
    // Not in a text box, on a page-break mark, in an in-text answer, a labelled underline or the
    // name field; no end in a formula.
    UnderlineNumbering,
    Kanbun,             // inside a kanbun cell
    Ruby,               // inside a ruby pair
    Table,              // inside a table
    Float,              // inside a floating frame
    Picture,            // the caret node is a picture
};

// Inside the kind: the node itself or one of its ancestors has it.
bool IsInsideKind(CEditNode* node, unsigned kind);
// The same with a mask of kind flags.
bool IsInsideFlags(CEditNode* node, unsigned mask);
// The caret stands inside a formula: the caret node's parent is one or lies in one. A caret
// node that is itself a formula stands before it, in the text around it.
bool IsCaretInFormula(CEditNode* caretNode);
// The caret stands in a box of a kanbun cell, whose saved form keeps only the box's text.
bool IsCaretInKanbunCell(CEditNode* caretNode);
// The first caret stop inside a cell under the node, in the paper's order: a table opening a cell
// gives its own first cell's stop. Null when no cell under the node has one.
CEditNode* FirstStopInCells(CEditNode* node);
// Every command first needs a caret node.
bool CaretContextAllows(const CCaret& caret, CaretContext context);
