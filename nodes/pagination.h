// IPagination: what the view, printing and the exports ask of a paper's pagination, which the
// paper's root holds (CEditPrint::Pagination; the paginator behind it is nodes/paginator.h). One
// request goes in: lay the screen out after an edit, or one page for print. Positions come out:
// each call that answers with pages or positions paginates and places what it reads first, so
// no caller settles blocks of its own. After an edit the blocks past the pages shown may wait,
// their children where they stood, until they are reached or the window is idle.
#pragma once

#include "nodes/edit_node.h"

#include <cstdint>

class CCaret;

// What the paginator is asked to lay out: the screen after an edit, through the page
// throughPage, the block throughBlock and the blocks of the caret and its anchor at least, or the
// page printPage (from 1) for print; every measuring and layout the walk runs gets the caller's
// drawing options.
struct PAGINATION_REQUEST {
    CDC* dc = nullptr;
    CDisplayMap* map = nullptr;
    RENDER_OPTIONS options{};
    int vertical = 0;
    int throughPage = 0;
    int throughBlock = 0;
    // The caret shown after the edit: its blocks are paginated and placed, as PlaceAroundCaret
    // places them.
    const CCaret* caret = nullptr;
    int printPage = 0;  // 0: the screen
};

class IPagination {
public:
    virtual ~IPagination() = default;

    // --- one request in: see PAGINATION_REQUEST. After an edit, pages, boxes and the page index
    // are placed as by the root's Layout, but the walk starts at the first block that changed,
    // and once past the blocks and the page asked for, the later blocks wait when none of them
    // changed (they only move, at most splitting their lines anew at other page breaks); until
    // they are paginated the extent counts the pages known. For print, the page's boxes stand at
    // the page's own top-left corner until the screen reaches them again.
    virtual void Paginate(const PAGINATION_REQUEST& request) = 0;

    // --- positions out
    // The page count, with every block paginated: for whoever reads the pages of blocks.
    virtual int PageCount() = 0;
    // The pages paginated so far, the blocks that wait left waiting: the count the extent shows.
    virtual int KnownPageCount() const = 0;
    // The pages the estimate reached when it last walked the whole paper, which shows the name
    // fields of those pages and hides the rest: the page count, once every block is paginated.
    virtual int EstimatedPageCount() const = 0;
    // The page the document coordinate y falls on, or the last page before it when in a gap.
    virtual int PageAtY(int64_t y) const = 0;
    // The blocks of the caret and of its anchor with their neighbours at their places, and the
    // blocks a selection of whole blocks spans: what showing and moving the caret read.
    virtual void PlaceAroundCaret(const CCaret& caret) = 0;
    // Besides, the blocks a line move from the caret reads: it passes over hidden parts and blocks
    // without a caret stop to the nearest block before and after the caret's that has a shown one.
    virtual void PlaceForLineMove(const CCaret& caret) = 0;
    // Every block paginated and every node at its place: for whoever reads the whole paper's
    // positions.
    virtual void PlaceWholePaper() = 0;
    // The document rectangle on screen that the relayouts after edits changed since it was last
    // taken: the blocks and name fields they measured anew or placed elsewhere, where they stood
    // and where they stand, with the room drawn around them; empty when nothing changed. False
    // when it cannot tell (the paper was laid out whole or for print, the page count changed, or a
    // block without boxes changed). Starts anew from here.
    virtual bool TakeChangedArea(RECT* area) = 0;
    // Draws the context's page after it was laid out for print, box by box.
    virtual void DrawPage(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) = 0;

    // --- the blocks that wait: the window's idle turns paginate them, a bounded share each, so
    // that a key waits for no more than one share; whoever reads every page (the print, the
    // preview, the exports, each page count shown) has them all paginated first.
    virtual bool HasPendingPagination() const = 0;
    virtual void FinishPagination() = 0;
    // One idle turn's share; true while blocks still wait.
    virtual bool ContinuePagination() = 0;
};
