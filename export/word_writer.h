// Writing the open paper into a new Word document by automation: the page layout and the blocks
// of the paper (document writer), each node with its runs of characters, question numbers,
// points labels, pictures, objects, formulas and kanbun passages (node writer), and tables,
// boxed one-line cells and ruby (structure writers). Everything is done at Word's Selection
// through CWordDispatch. Formulas and kanbun passages go to Word as fragment files of the
// formula editor and the kanbun editor, written in a private temporary folder of the export and
// deleted once inserted; pictures and objects go through the clipboard, whose contents the user
// gets back when the export ends.
#pragma once

#include "export/automation_wrappers.h"
#include "nodes/render_options.h"
#include "export/export_temp_files.h"
#include "export/word_codes.h"
#include "platform/clipboard.h"
#include "platform/win_types.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CEditNode;
class CEditPrint;
class CEditRuby;
class CEditTable;
class IConvertProgress;
struct XML_BUILD_CONTEXT;

// What each call of the node writer hands on, copied for every child.
struct EXPORT_NODE_CONTEXT {
    int indent = 0;          // left indent of the node's paragraphs, 1/100 mm
    int maskText = 0;        // each character written as a blank of its width (hidden answers)
    int breakAtLineEnd = 0;  // a line break in a table cell ends a Word paragraph
    int noCharBorder = 0;    // the character format leaves the character border alone
};

// Word's underline for a line style and width; any width but 1 counts as thick.
LONG WordUnderline(int style, int width);
// A length in 1/100 mm as Word's points.
float HmmToWordPoints(int length);
// The Word font of the selection set from a character node's format; forceBlack gives colour
// index 1. A failing call ends the setting; nothing leaves.
void SetWordCharFormat(const CWordDispatch& selection, const CEditNode* node, const EXPORT_NODE_CONTEXT& context,
                       int forceBlack);

// The context a top-level block is written with: a question part's lines hang by its question's
// indent.
EXPORT_NODE_CONTEXT BlockContext(const CEditNode* block);
// The alignment of a question part, its first line break's, set on the paragraph at the selection;
// justified when it has none in Word's range. Nothing for another block.
void SetPartAlignment(CEditNode* block, const CWordDispatch& selection);

// Whether the box writer sets the table as a Word table: more than one cell, or one cell of
// several lines; any other is bordered text.
bool IsWrittenAsWordTable(const CEditTable* table);

// One export's writing into one Word document.
class CWordDocumentWriter {
public:
    // In-text answers are written as blanks where the options hide them.
    CWordDocumentWriter(CEditPrint& root, CWordDispatch& document, const RENDER_OPTIONS& options);
    // Puts the user's clipboard back and removes the temporary folder.
    ~CWordDocumentWriter();
    CWordDocumentWriter(const CWordDocumentWriter&) = delete;
    CWordDocumentWriter& operator=(const CWordDocumentWriter&) = delete;

    // The page layout, the blocks and the name fields. A failing call outside the protected
    // steps ends the writing and leaves as the driver's exception; the document keeps what was
    // written. A file of the export's own that could not be written ends it with
    // CExportFileException, and the document is not saved.
    void WriteWordDocument(IConvertProgress& progress);
    // Writes a node and its subtree at the selection; 0 for a hidden node, else 1. Throws only
    // CExportFileException (a file of the export's own that could not be written, as the
    // writers below may), which fails the whole export.
    int WriteWordNode(CEditNode* node, EXPORT_NODE_CONTEXT context);
    // A table as a Word table, transposed in vertical writing. Throws only CExportFileException.
    void WriteWordTable(CEditTable* table, EXPORT_NODE_CONTEXT context);
    // A one-cell, one-line table as bordered text, any other as a table.
    // Throws only CExportFileException.
    void WriteWordBox(CEditTable* table, EXPORT_NODE_CONTEXT context);
    // The ruby base typed, then the reading attached as a phonetic guide.
    // Throws only CExportFileException.
    void WriteWordRuby(CEditRuby* ruby, EXPORT_NODE_CONTEXT context);
    // Blocks the paper sets side by side in one row of a column, as the fields of an answer sheet
    // stand: a table of one row without lines, each cell as long as its block's box along the
    // line and the row as deep as the deepest box, turned with a vertical page. Throws only
    // CExportFileException.
    void WriteWordRow(const std::vector<CEditNode*>& blocks);

private:
    struct RUN;
    CWordDispatch Selection() const;
    void WriteChildren(CEditNode* container, const CWordDispatch& selection, EXPORT_NODE_CONTEXT context);
    void FlushRun(RUN& run, const CWordDispatch& selection, const EXPORT_NODE_CONTEXT& context);
    void TypeUnderlineLabel(const CWordDispatch& selection, const CEditNode* character);
    void WriteQuestionNumber(CEditNode* label, const CWordDispatch& selection, const EXPORT_NODE_CONTEXT& context,
                             int* indent);
    void WriteFormula(CEditNode* container, int index, const CWordDispatch& selection,
                      const EXPORT_NODE_CONTEXT& context, int indent);
    // Consumes the kanbun cells after index that share its box; returns how many followed.
    int WriteKanbun(CEditNode* container, int index, const CWordDispatch& selection,
                    const EXPORT_NODE_CONTEXT& context, int indent);
    void WritePicture(CEditNode* picture, const CWordDispatch& selection, const EXPORT_NODE_CONTEXT& context,
                      int indent);
    void WriteObject(CEditNode* object, const CWordDispatch& selection, const EXPORT_NODE_CONTEXT& context,
                     int indent);
    // The document's last inline shape gets the node's measured size, turned with a vertical page.
    void SizeLastShape(const CEditNode* node);
    // The fragment of the nodes (children of container at the indexes) inserted as an object.
    void InsertFragment(CEditNode* container, const std::vector<int>& indexes, int width, int height,
                        bool formula, const CWordDispatch& selection);
    void PrepareClipboard();
    // The name field at the head of each flagged page; throws naming the pages Word could not find.
    void WriteNameFields(const CWordDispatch& selection);
    // Where each page of the paper's layout starts: a top-level block and its child.
    void FindPageStarts();
    // The rows of blocks the paper sets side by side: runs of question parts and text boxes of
    // one box each, placed one after the other in one row of a column, keyed by their first.
    void FindRows();
    // A question part with its alignment, a text box, or a page break, at the selection.
    void WriteBlock(CEditNode* block, const CWordDispatch& selection);
    // The line spacing of the paragraph at the selection, which begins the container's line from
    // first. On a paper of narrow line spacing a line of tables alone leaves the paragraph marks
    // around them the room of the line's spacing, as the paper gives a table's line no more. In
    // vertical writing any other line is at least its largest letter and the room the paper sets
    // between lines, up to a point: readers set vertical lines as close as their letters are wide,
    // touching.
    // Other lines keep the paragraph format of the whole document.
    void SetLineRoom(const CEditNode* container, int first, const CWordDispatch& selection);
    // Tells the server the page that starts at this child of the block, if one does.
    void MarkPageStart(const CEditNode* block, int child, const CWordDispatch& selection);
    // Tells the server every page that starts in the block, before the block is written where no
    // page may start (a cell).
    void MarkPageStartsOf(const CEditNode* block, const CWordDispatch& selection);
    // A paragraph mark typed at the selection: the paragraph after it holds no number's line.
    void TypeParagraph(const CWordDispatch& selection);
    // The left indent of the paragraph at the selection, unless the paragraph holds a question
    // number's line, which keeps the indent the number gave it.
    void IndentParagraph(const CWordDispatch& selection, int indent);

    CEditPrint& m_root;
    CWordDispatch& m_document;
    bool m_vertical;
    bool m_answersVisible;
    // The paper's page count, taken with every block paginated: the writer reads the pages, boxes
    // and lines of every block.
    int m_pageCount;
    // The paper's line spacing is below its default of 2 pt.
    bool m_narrowLines;
    CExportTempFolder m_temp;
    CClipboardContents m_clipboard;
    std::map<std::pair<const CEditNode*, int>, int> m_pageStarts;
    std::map<const CEditNode*, std::vector<CEditNode*>> m_rows;
    // The block being written into a cell of its row: its closing line break ends the cell, whose
    // last paragraph it then is, so it types no paragraph more.
    const CEditNode* m_blockInCell = nullptr;
    // The paragraph at the selection begins with a question number. The number's width indents
    // the lines after its line, as the paper sets them; a formula, ruby or answer on the number's
    // line would otherwise indent the whole paragraph by it, the number's line too, which then
    // holds less than the paper's and takes a line more.
    bool m_numberLine = false;
};

// The writer the Word export driver calls: one CWordDocumentWriter for the document.
void ExportWordDocument(CEditPrint& root, CWordDispatch& document, XML_BUILD_CONTEXT& context,
                        const RENDER_OPTIONS& options, IConvertProgress& progress);
