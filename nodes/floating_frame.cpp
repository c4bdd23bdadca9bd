/*
 * A floating frame container that copies two style values to and from its element, hit-tests,
 * measures and draws as a plain container, and leaves backwards to the sibling before it. It is
 * stored as a size prefix and the two values, ahead of the container's own data.
 */
#include "nodes/floating_frame.h"

#include "base/element_classes.h"
#include "nodes/caret.h"
#include "nodes/in_text_answer.h"

IMPLEMENT_SERIAL(CEditFloat, CEditContainer, 1)

CEditFloat::CEditFloat() : CEditContainer(EditKind::Code(EditKind::kFloat))
{
    // Both values stay zero until CopyStyleFromElement or loading sets them.
    m_frame.m_areaWidth = 0;
    m_frame.m_areaHeight = 0;
}

void CEditFloat::CopyStyleFromElement(CQNXMLNode* element)
{
    const auto* frame = dynamic_cast<const CFoFloat*>(element);
    // The element must pass both the dynamic type check and the type-code check; otherwise the
    // frame keeps its values.
    if (frame == nullptr || element->m_typeCode != XEC_FO_FLOAT)
        return;
    m_frame.m_areaWidth = frame->m_floatReserved;
    m_frame.m_areaHeight = frame->m_floatSide;
}

void CEditFloat::CopyStyleToElement(CQNXMLNode* element)
{
    if (auto* frame = dynamic_cast<CFoFloat*>(element)) {
        frame->m_floatReserved = m_frame.m_areaWidth;
        frame->m_floatSide = m_frame.m_areaHeight;
    }
}

CEditNode* CEditFloat::HitTest(int x, int y, int* after)
{
    return HitTestChildren(x, y, after);
}

void CEditFloat::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditContainer::Measure(dc, map, context);
}

void CEditFloat::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditContainer::Draw(dc, map, context);
}

CEditNode* CEditFloat::MovePrev(CCaret* caret, int extend)
{
    if (caret == nullptr || caret->CaretNode() == nullptr)
        return nullptr;
    // The node's own backward move is tried first; only when that finds nothing does the caret
    // leave to the preceding sibling.
    if (CEditNode* found = CEditNode::MovePrev(caret, extend))
        return found;
    return LeaveBackwardsToSibling(this, caret, extend);
}

void CEditFloat::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The record size goes first so that a reader can pass over any bytes beyond the two
        // values.
        ar << static_cast<DWORD>(kRecordSize) << m_frame.m_areaWidth << m_frame.m_areaHeight;
        CEditContainer::Serialize(ar);
        return;
    }
    DWORD size = 0;
    ar >> size;
    // The record is two ints: bytes beyond them are passed over, a shorter record is malformed.
    if (size < kRecordSize)
        ar.ThrowException(CArchiveException::genericException);
    // The whole declared record must be available before any of it is read.
    ar.CheckAvailable(size);
    int32_t first = 0;
    int32_t side = 0;
    ar >> first >> side;
    // A size of kRecordSize + 4 reads and drops four bytes.
    for (DWORD skipped = kRecordSize; skipped < size; ++skipped) {
        BYTE unused = 0;
        ar >> unused;
    }
    CEditContainer::Serialize(ar);
    // The members change only after the container part has loaded, so a load that throws leaves
    // the frame's values as they were.
    m_frame.m_areaWidth = first;
    m_frame.m_areaHeight = side;
}
