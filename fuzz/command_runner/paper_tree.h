// The tree of a paper as a save must keep it: every node's kind, its characters' text and its
// hidden flag, under the root and in the name-field layer. A paper saved and opened again is
// compared with the one on screen through this description, after the exceptions below, where
// the print file does not keep what the screen shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CEditNode;
class CEditPrint;

struct PAPER_TREE_NODE {
    uint32_t kind = 0;
    std::u16string text;     // a character's text; empty for every other node
    int hidden = 0;
    bool carriesPoints = false;  // a points label whose points per item or total is positive
    int pagesKept = -1;          // the name-field layer: its fields of pages the paper has
    std::string part;            // a question part's numbers and kind, as the lines show them
    std::vector<PAPER_TREE_NODE> children;
};

// The root's children (and the name-field layer's, as the last child of a node of kind 0). The
// paper on screen is paginated whole, as a save paginates it, to know the pages it has; a paper
// just read is taken as it was read.
enum class PaperSide { OnScreen, Reopened };
PAPER_TREE_NODE DescribePaperTree(CEditPrint& root, PaperSide side);

// One node and what stands below it, as the paper's tree describes them.
PAPER_TREE_NODE DescribeNode(const CEditNode& node);

// A difference between the tree on screen and the tree reopened that the print file makes by its
// own rules: each exception changes both trees alike before they are compared.
struct REOPEN_EXCEPTION {
    const char* name;
    std::function<void(PAPER_TREE_NODE& tree)> apply;
};
// The exceptions the comparison applies:
// - "points label without points": a points label of 0 points is not written, and the reader puts
//   a hidden one of its own into a question's first part: such labels are left out;
// - "question-number labels hidden by the layout": a question-number label takes its hidden flag
//   from the part layout when it is measured, not from the file;
// - "name fields of vanished pages": the writer writes the name fields of the pages the paper has
//   (a paper that lost pages keeps the fields of the pages it lost until then);
// - "floating frame after its line": the writer puts a floating frame that stands inside a line
//   (after the line's first written child that is no frame) after that line's block, so it
//   reopens directly after the line's break, before the frames that begin the next line; frames
//   that begin their line stay. The reader drops a frame of one child or none, and gives a
//   question part that then ends in a frame a closing line break;
// - "formula character of a sign read as the sign": a formula character that is a summation or
//   integral sign ("Σ", "∫") is written in a token of its own, which reads back as the sign.
const std::vector<REOPEN_EXCEPTION>& ReopenExceptions();

// "" when the trees agree after the exceptions, else where they first differ, with both sides.
std::string ReopenDifference(PAPER_TREE_NODE shown, PAPER_TREE_NODE reopened);

// One line per node, indented by depth: the kind, a question part's numbers and kind, the hidden
// flag and the text.
std::string PaperTreeText(const PAPER_TREE_NODE& tree);

// A node's kind code as the descriptions write it ("0x20001002").
std::string KindCode(uint32_t kind);

// Whether a table cell stands anywhere below the node: a name field of plain lines, without a
// table, is edited anywhere inside it, one with a table only in its cells.
bool HoldsACell(const CEditNode* node);
