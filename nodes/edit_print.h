// CEditPrint: the root of the editing tree, the test paper itself. It holds the paper size,
// margins and columns, the page table with one name-field flag per page, the name fields placed
// at the top of the flagged pages, and the arrangement of the question parts. Its children are
// the blocks of the paper in reading order. Its paginator (nodes/paginator.h) puts them on pages:
// measuring estimates the pagination so that the blocks break their lines into boxes that fit;
// layout places every box on pages and columns, the pages stacked down the screen. The view,
// printing and the exports ask the paginator through Pagination() (nodes/pagination.h): the
// relayout after an edit, a page laid out and drawn for print, and the pages and positions.
#pragma once

#include "base/node_places.h"
#include "base/property_records.h"
#include "nodes/edit_container.h"
#include "nodes/mondai_info.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCaret;
class CEditSentence;
class CFoFlow;
class CPaginator;
class CUndoGroup;
class IPagination;

class CEditPrint : public CEditContainer {
    DECLARE_SERIAL(CEditPrint)
public:
    // The pages the page table covers: 1 to kMaxPages. Pages after the last carry no name field.
    static constexpr int kMaxPages = 1024;
    // The gaps around each page on screen.
    static constexpr int kPageGap = 500;
    // The scrolling extent keeps this much room beyond the last page.
    static constexpr int kExtentMargin = 3000;

    CEditPrint();
    ~CEditPrint() override;

    // --- geometry, in 1/100 mm. In vertical writing the stored width and height are exchanged
    // and the margins rotated by whoever sets them, so pagination works on them unchanged.
    void GetPaperSize(int* width, int* height) const;
    void SetPaperSize(int width, int height);
    void GetPrintableSize(int* width, int* height) const;
    // The scrolling extent of the whole paper, every page with its gaps: the pages known so far.
    void GetExtent(int* width, int* height) const;
    // The column width of the printable width.
    int ColumnWidth(int printableWidth) const;
    // The edge, along the line, of the column that x lies in, when a further column follows it
    // on the page: what reaches past it would stand over that column's text. INT32_MAX in the
    // last column, where a line may run on into the margin. `printed`: the page laid out at the
    // sheet's corner for print, else as the screen stacks the pages.
    int ColumnEdgeBeforeNextColumn(int x, bool printed) const;
    // Whether a visible table would be wider than a column if the paper had `columns` columns.
    bool HasTableWiderThanColumn(int columns);
    // The dirty flag of the root, of every name field placed and of every block and its subtree.
    void SetDirtyAll(int flag);

    // --- the page table: page numbers from 1. A page outside the table is never flagged, and
    // flagging one is refused.
    bool IsPageFlagged(int page) const;
    bool SetPageFlagged(int page, bool flagged);
    // The layer holds one name field per flagged page, in page order: the page each field stands
    // on, 0 for a field past the flagged pages.
    std::vector<int> NameFieldPages() const;

    // --- the pagination: the relayout after an edit, the pages for print, and the pages and
    // positions read, each placing what it reads (nodes/pagination.h).
    IPagination& Pagination();

    // --- the places the editing views keep into the paper (base/node_places.h): bound to this
    // registry, they move or let go when what they name leaves the root's blocks or the name-field
    // layer.
    CPlaceRegistry* PlaceRegistry() override { return &m_places; }
    CPlaceRegistry& Places() { return m_places; }

    // --- name fields: the layer holds one per flagged page, in page order; the template is what
    // the name-field dialog copies into the layer.
    CEditNode* GetNameFieldLayer() { return &m_nameFieldLayer; }
    const CEditNode* GetNameFieldLayer() const { return &m_nameFieldLayer; }
    // The paper whose name-field layer holds the node (the layer hangs under no node); null for a
    // node outside every layer.
    static const CEditPrint* PaperOfNameField(const CEditNode* nameField);
    CEditNode* GetNameFieldTemplate() const { return m_nameFieldTemplate.get(); }
    // The template given takes the place of the former one, which is handed back.
    std::unique_ptr<CEditNode> SetNameFieldTemplate(std::unique_ptr<CEditNode> nameField)
    {
        return std::exchange(m_nameFieldTemplate, std::move(nameField));
    }
    // The first name field that answers the point, or null.
    CEditNode* NameFieldAtPoint(int x, int y, int* after);

    // The last empty floating frame of the paper: of each plain question part, its first
    // floating frame holding fewer than two children; the one of the last such part, or null.
    // Looks at the parts known to hold a frame, and again at those changed since the last look.
    CEditNode* FindEmptyFloat();

    // A block below which a node was marked for measuring (by an edit, not while the root
    // measures): the editor's next relayout looks at the blocks that changed only.
    void NoteChangedChild(const CEditNode* block) override;
    // Children added or taken out from the index first on: the next relayout resumes there at
    // the latest, and what is known of the blocks that may wait follows them.
    void ChildrenChangedFrom(int first) override;

    // --- the passes
    CEditNode* HitTest(int x, int y, int* after) override;
    void Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    void Layout(LAYOUT_CONTEXT* context, int vertical) override;
    void Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    // Draws the selection, the blocks it reads placed first.
    void DrawSelection(CDC* dc, CDisplayMap* map, CCaret* caret) override;
    // The index of the root's child that holds the node (itself a child, or below one); -1 when
    // none does.
    int BlockIndexOf(const CEditNode* node) const;

    // --- question parts (plain paragraphs directly under the root), found by their numbers
    // The major question texts.
    int CountQuestions();
    // The sub-question texts of major question m; 0 when m has no question text.
    int CountSubQuestions(int m);
    // The first major part of m of the kind (0: any kind), and the first part of (m, s); null
    // when none.
    CEditSentence* FindPart(int m, int kind);
    CEditSentence* FindSubPart(int m, int s, int kind);
    // Empties the list and fills it with the parts of the part's question (its major and sub
    // number), in document order; returns their count.
    int CollectQuestionParts(CEditSentence* part, std::vector<CEditSentence*>* parts);

    // --- question structure. New parts go where the stored arrangement puts them. Each change is
    // recorded in the undo group when one is given, the caret node as every action's neighbour;
    // each is whole or nothing: when it cannot finish, the paper is left as it was (a failed
    // allocation is then passed on to the caller).
    // A major question with its four parts after the existing ones, numbered next.
    void InsertQuestion(CCaret* caret, CUndoGroup* undo);
    // Sub-question CountSubQuestions(m) + 1 of major question m, with its four parts.
    void InsertSubQuestion(int m, CCaret* caret, CUndoGroup* undo);
    // Remove every part of major question m (sub-questions included), or of sub-question (m, s);
    // the caller renumbers. Without an undo group the parts are deleted. Return the parts removed.
    int DeleteQuestion(int m, CCaret* caret, CUndoGroup* undo);
    int DeleteSubQuestion(int m, int s, CCaret* caret, CUndoGroup* undo);
    // Exchange the places of questions a and b (of sub-questions a and b of question m) in each
    // group of parts the arrangement prints together, then renumber. Nothing when a = b or when
    // either has no part. Recorded only when a group is given.
    void MoveQuestion(int a, int b, CUndoGroup* undo = nullptr);
    void MoveSubQuestion(int m, int a, int b, CUndoGroup* undo = nullptr);
    // Number every major and sub part from the document order, each part kind on its own; or the
    // sub-questions of m from the order of their question texts, the other parts following the
    // question text that had their old sub number.
    void RenumberQuestions(CUndoGroup* undo = nullptr);
    void RenumberSubQuestions(int m, CUndoGroup* undo = nullptr);

    // --- arrangement of the question parts (0 interleaved, 1 by section, 2 answers paired,
    // 3 answer blocks; any other mode arranges as 0). Each reorders the root's children, puts
    // new page-break blocks between sections and, with hideEmpty, hides empty answer-side parts;
    // each stores its mode when done. ArrangeParts then marks the whole paper dirty. Every
    // page-break block among the children leaves the paper for good: each returns them, and
    // dropping them deletes them, so a caller whose carets or undo records may still name one
    // decides how long it lives.
    std::vector<std::unique_ptr<CEditNode>> ArrangeParts(int mode, int hideEmpty);
    std::vector<std::unique_ptr<CEditNode>> ArrangeInterleaved(int hideEmpty);
    std::vector<std::unique_ptr<CEditNode>> ArrangeBySection(int hideEmpty);
    std::vector<std::unique_ptr<CEditNode>> ArrangeAnswersPaired(int hideEmpty);
    std::vector<std::unique_ptr<CEditNode>> ArrangeAnswerBlocks(int hideEmpty);
    // Whether an arrangement takes the child of the root out for good: a page-break block.
    static bool ArrangementRemoves(const CEditNode* block);

    // --- question-number labels, depth first in document order
    void SetAllDmonnoStyle(int style);
    void SetAllMonnoStyle(int style);
    // The style of the first label, -1 when there is none.
    int GetFirstDmonnoStyle();
    int GetFirstMonnoStyle();

    // --- question-bank records
    // Gives unclassified questions temporary numbers and rebuilds the list, one record per
    // question text in document order. 0 when the root has no children.
    int AssignMondaiIds();
    // Hands the list out to the question texts in document order and to their other parts.
    int DistributeMondaiInfo();
    // The first question part with the record's problem and sub number and the part kind.
    CEditSentence* FindPartByMondai(const CMondaiInfo* record, int partKind);
    std::vector<std::unique_ptr<CMondaiInfo>> m_mondaiList;

    // --- print-file bookkeeping
    // Stores the path and its parts: drive (always empty here), directory with its trailing
    // separator, file name without extension, extension with its dot.
    void SetPathName(const char* path);
    void AddExtractedFile(const char* path);
    // Deletes the files of the list from the disk; the list stays. Files that cannot be deleted
    // are passed over.
    void DeleteExtractedFiles();
    void ClearSideFiles();
    void AddSideFile(const char* path);
    void DeleteSideFiles();
    // Rebuilds the part-reference tree from the root's children; 1 on success, 0 on failure.
    int BuildPartPaths();
    // Sets major, sub number and part kind of each child from the part-reference tree; 1 on
    // success, 0 on failure.
    int ReadPartIds();
    CFoFlow* GetPartReferences() const;
    void SetPartReferences(std::unique_ptr<CFoFlow> flow);

    // Path of the paper's file (code page 932) and its parts.
    std::string m_pathName;
    std::string m_drive;
    std::string m_directory;
    std::string m_fileName;
    std::string m_extension;
    std::vector<std::string> m_extractedFiles;
    std::vector<std::string> m_sideFiles;
    // A side file that the open found but could not read (damaged, or from a newer writer): its
    // bytes, which every save writes again for the placeholder that names it, so that a package
    // never drops it, and the path it was read from.
    struct UNREAD_SIDE_FILE {
        std::vector<uint8_t> bytes;
        std::string readFrom;
    };
    // By the name the print file gives the side file.
    std::map<std::string, UNREAD_SIDE_FILE> m_unreadSideFiles;

    PAGE_GEOMETRY m_geometry;
    // Texts of the print file's "SearchProgID" and "SearchInfo", kept for the question-bank search.
    CStringW m_searchProgId;
    CStringW m_searchInfo;
    // The print file this paper was read from named a search program: the paper came from the
    // question bank, whose search is offered for it.
    bool m_searchInfoFlag = false;
    int32_t m_pageGapAcross = kPageGap;
    int32_t m_pageGapDown = kPageGap;
    // The arrangement of the question parts (0 interleaved, 1 by section, 2 answers paired,
    // 3 answer blocks).
    int32_t m_partLayoutMode = 0;
    // The form of the question-bank identities read from the file (2: nine values, else 1).
    int32_t m_identificationForm = 1;

private:
    struct PAGE_ENTRY {
        int32_t nameField = 0;  // 1: the page carries a name field
        int32_t reserved[2] = {};
    };
    // Draws a block or name field when some of it lies within the context's clip.
    static bool IsInClip(CEditNode* node, CDisplayMap* map, const RECT& clip);

    // The name-field layer hangs under no node: the places in it are the paper's.
    class CNameFieldLayer : public CEditNode {
    public:
        CNameFieldLayer(CPlaceRegistry& places, const CEditPrint& paper) : m_layerPlaces(places), m_paper(paper) {}
        CPlaceRegistry* PlaceRegistry() override { return &m_layerPlaces; }
        const CEditPrint& Paper() const { return m_paper; }

    private:
        CPlaceRegistry& m_layerPlaces;
        const CEditPrint& m_paper;
    };

    std::array<PAGE_ENTRY, kMaxPages> m_pages{};
    std::unique_ptr<CPaginator> m_paginator;
    CPlaceRegistry m_places;
    CNameFieldLayer m_nameFieldLayer{m_places, *this};
    std::unique_ptr<CEditNode> m_nameFieldTemplate;
    // The part-reference tree: a CFoFlow, or null.
    std::unique_ptr<CQNXMLNode> m_partReferences;
};
