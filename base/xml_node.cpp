/*
 * Keeps a tree of nodes in which each parent owns its children through unique pointers in a link
 * block made on first use, which also holds an optional attribute map. Each child keeps a raw
 * parent pointer and its index in the parent's list. The paths that change a child list renumber
 * the stored indices from the first changed position and report it through ChildrenChangedFrom.
 * Before children leave, the root's place registry is told the range they held. Removing or
 * detaching leaves a child owned by the caller, while DeleteAllChildren, DeleteChildAt and the
 * destructor free it. Serialize writes a node's text, six 32-bit values and its children, reads
 * everything before changing the node on loading, and CopyInto copies one node into another
 * through that round trip.
 */
#include "base/xml_node.h"

#include "base/node_places.h"

#include "platform/memory_file.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

IMPLEMENT_SERIAL(CQNXMLNode, CObject, 1)

namespace {

// Gives 1 when every unit is a space, and also for empty text, since all_of is true on an empty
// range.
int BlankFlag(const CWideText& text)
{
    const std::u16string_view units = text.View();
    return std::all_of(units.begin(), units.end(), [](char16_t u) { return u == u' '; }) ? 1 : 0;
}

// Whether a streamed class code fits the node's field.
bool IsClassCode(int32_t code) { return code >= CQNXMLNode::kMinClassCode && code <= CQNXMLNode::kMaxClassCode; }

}  // namespace

CQNXMLNode::CQNXMLNode(int typeCode) : m_typeCode(typeCode) {}

const CQNXMLNode::ChildList& CQNXMLNode::Children() const
{
    // A node without links hands out a shared empty list, so reading never allocates.
    static const ChildList none;
    return m_links != nullptr ? m_links->children : none;
}

CQNXMLNode::ChildList& CQNXMLNode::MutableChildren()
{
    if (m_links == nullptr)
        m_links = std::make_unique<Links>();
    return m_links->children;
}

CQNXMLNode::~CQNXMLNode()
{
    DeleteAllChildren();
    if (m_parent) {
        // Released, not deleted: this destructor is already running.
        const int index = m_parent->IndexOfChild(this);
        if (index >= 0) {
            // The registry is told before the entry goes, while the siblings still stand at their
            // old indices.
            m_parent->TellPlacesLeaving(index, index + 1);
            ChildList& siblings = m_parent->m_links->children;
            siblings[static_cast<size_t>(index)].release();
            siblings.erase(siblings.begin() + index);
            m_parent->RenumberChildren(static_cast<size_t>(index));
            m_parent->ChildrenChangedFrom(index);
        }
    }
}

int CQNXMLNode::SetText(const CStringW& text)
{
    m_text = text;
    m_blank = BlankFlag(m_text);
    return m_blank;
}

int CQNXMLNode::TakeText(CStringW&& text)
{
    m_text = std::move(text);
    m_blank = BlankFlag(m_text);
    return m_blank;
}

int CQNXMLNode::SetText(const char16_t* text)
{
    return SetText(CStringW(text));
}

int CQNXMLNode::SetText(char16_t unit)
{
    return SetText(CStringW(unit));
}

void CQNXMLNode::GetSubtreeText(CStringW& out) const
{
    out.Empty();
    AppendSubtreeText(out);
}

void CQNXMLNode::AppendSubtreeText(CStringW& out) const
{
    // The node the walk starts from adds CRLF when it is a line break but still visits its
    // children; a line-break child adds CRLF and its own children are skipped.
    if (m_typeCode == kLineBreakType) {
        out += u"\r\n";
    } else {
        out += m_text;
    }
    for (const auto& child : Children()) {
        if (child->m_typeCode == kLineBreakType)
            out += u"\r\n";
        else
            child->AppendSubtreeText(out);
    }
}

// The link block and the map are made on first use; a name already present has its value replaced,
// and names are ordered by CStringW's operator<.
void CQNXMLNode::StoreAttribute(const CStringW& name, const CStringW& value)
{
    if (m_links == nullptr)
        m_links = std::make_unique<Links>();
    if (m_links->attributes == nullptr)
        m_links->attributes = std::make_unique<std::map<CStringW, CStringW>>();
    (*m_links->attributes)[name] = value;
}

const std::map<CStringW, CStringW>& CQNXMLNode::GetAttributes() const
{
    static const std::map<CStringW, CStringW> none;
    return m_links != nullptr && m_links->attributes != nullptr ? *m_links->attributes : none;
}

int CQNXMLNode::GetIndexInParent() const
{
    // A root answers 0, while the static overload answers -1 for a null node.
    return m_parent ? m_parent->IndexOfChild(this) : 0;
}

CQNXMLNode* CQNXMLNode::GetRoot()
{
    CQNXMLNode* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

CQNXMLNode* CQNXMLNode::FindAncestorOfType(int code, int includeSelf)
{
    // A nonzero includeSelf starts at this node, else at its parent; the type code must match
    // exactly.
    for (CQNXMLNode* node = includeSelf ? this : m_parent; node; node = node->m_parent) {
        if (node->m_typeCode == code)
            return node;
    }
    return nullptr;
}

CQNXMLNode* CQNXMLNode::FindAncestorWithFlags(int mask, int includeSelf)
{
    for (CQNXMLNode* node = includeSelf ? this : m_parent; node; node = node->m_parent) {
        // Any shared bit matches: mask 6 finds a node whose type code is 4.
        if (node->m_typeCode & mask)
            return node;
    }
    return nullptr;
}

int CQNXMLNode::IsChild(const CQNXMLNode* node) const
{
    return IndexOfChild(node) >= 0 ? 1 : 0;
}

// The walk starts at node's parent, so a node is not its own ancestor, and a null node gives 0.
int CQNXMLNode::IsAncestorOf(const CQNXMLNode* node) const
{
    // Every child's parent link names the list that holds it, so the parent chain answers.
    for (const CQNXMLNode* up = node ? node->m_parent : nullptr; up; up = up->m_parent) {
        if (up == this)
            return 1;
    }
    return 0;
}

int CQNXMLNode::IndexOfChild(const CQNXMLNode* node) const
{
    // Every child's parent link names the list that holds it, at the place it keeps.
    return node != nullptr && node->m_parent == this ? node->m_indexInParent : -1;
}

void CQNXMLNode::RenumberChildren(size_t from)
{
    // Each change to a list must renumber from its first changed position, because IndexOfChild
    // and the sibling walks read the stored index.
    const ChildList& children = Children();
    for (size_t i = from; i < children.size(); ++i)
        children[i]->m_indexInParent = static_cast<int>(i);
}

CQNXMLNode* CQNXMLNode::GetFirstChild() const
{
    return Children().empty() ? nullptr : Children().front().get();
}

CQNXMLNode* CQNXMLNode::GetLastChild() const
{
    return Children().empty() ? nullptr : Children().back().get();
}

CQNXMLNode* CQNXMLNode::GetNextSibling() const
{
    if (!m_parent)
        return nullptr;
    return m_parent->GetChildAt(m_indexInParent + 1);
}

CQNXMLNode* CQNXMLNode::GetPrevSibling() const
{
    if (!m_parent)
        return nullptr;
    return m_parent->GetChildAt(m_indexInParent - 1);
}

CQNXMLNode* CQNXMLNode::GetNextAtSameDepth() const
{
    if (CQNXMLNode* sibling = GetNextSibling())
        return sibling;
    // Only one level is crossed: if the parent's next sibling has no children the answer is null,
    // even when later cousins exist.
    const CQNXMLNode* parentSibling = m_parent ? m_parent->GetNextSibling() : nullptr;
    return parentSibling ? parentSibling->GetFirstChild() : nullptr;
}

CQNXMLNode* CQNXMLNode::GetPrevAtSameDepth() const
{
    if (CQNXMLNode* sibling = GetPrevSibling())
        return sibling;
    const CQNXMLNode* parentSibling = m_parent ? m_parent->GetPrevSibling() : nullptr;
    return parentSibling ? parentSibling->GetLastChild() : nullptr;
}

CQNXMLNode* CQNXMLNode::FindDescendantOfType(int code)
{
    // Depth-first, this node before its children, so the first match in document order is
    // returned.
    if (m_typeCode == code)
        return this;
    for (const auto& child : Children()) {
        if (CQNXMLNode* found = child->FindDescendantOfType(code))
            return found;
    }
    return nullptr;
}

CQNXMLNode* CQNXMLNode::FindDescendantWithFlags(int mask)
{
    if (m_typeCode & mask)
        return this;
    for (const auto& child : Children()) {
        if (CQNXMLNode* found = child->FindDescendantWithFlags(mask))
            return found;
    }
    return nullptr;
}

bool CQNXMLNode::CanAdopt(const CQNXMLNode* node) const
{
    // Refuses null, this node and any ancestor of this node; adopting either of the last two would
    // make a cycle.
    return node && node != this && !node->IsAncestorOf(this);
}

int CQNXMLNode::AppendChild(CQNXMLNode* node)
{
    return InsertChildAt(GetChildCount(), node);
}

int CQNXMLNode::InsertChildAt(int index, CQNXMLNode* node)
{
    if (!CanAdopt(node))
        return -1;
    // Room is made before anything changes, so a failed allocation leaves the tree as it was and
    // the node with the caller; the insertion itself then cannot fail.
    ChildList& children = MutableChildren();
    if (children.size() == children.capacity())
        children.reserve(std::max<size_t>(4, children.capacity() * 2));
    node->Detach();
    // The clamp comes after Detach because Detach may shrink this list: with children A, B, C,
    // inserting C at 3 leaves A, B, clamps to 2 and gives A, B, C.
    index = std::clamp(index, 0, GetChildCount());
    children.insert(children.begin() + index, std::unique_ptr<CQNXMLNode>(node));
    node->m_parent = this;
    RenumberChildren(static_cast<size_t>(index));
    ChildrenChangedFrom(index);
    return index;
}

int CQNXMLNode::InsertBefore(CQNXMLNode* node)
{
    // The node == this test is needed because the parent's CanAdopt refuses only the parent and
    // its ancestors; the result is 0 in every case.
    if (!m_parent || node == this || !m_parent->CanAdopt(node))
        return 0;
    // Taken out first, as it may stand before this node in the same list.
    node->Detach();
    // Example: with children A, B, C, C's InsertBefore(A) detaches A, finds C at 1 and gives B, A,
    // C.
    m_parent->InsertChildAt(std::max(m_parent->IndexOfChild(this), 0), node);
    return 0;
}

void CQNXMLNode::TellPlacesLeaving(int first, int last)
{
    // Places are kept by the root's registry, and a root without one is told nothing; the range is
    // half-open, first included, last excluded.
    CQNXMLNode* top = this;
    while (top->m_parent != nullptr)
        top = top->m_parent;
    if (CPlaceRegistry* places = top->PlaceRegistry())
        places->ChildrenLeaving(this, first, last);
}

void CQNXMLNode::MoveChild(int from, int to)
{
    const int count = GetChildCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    ChildList& children = m_links->children;
    // Example: A, B, C, D with from 1 and to 3 gives A, C, D, B; from 3 and to 1 gives A, D, B, C.
    if (from < to)
        std::rotate(children.begin() + from, children.begin() + from + 1, children.begin() + to + 1);
    else
        std::rotate(children.begin() + to, children.begin() + from, children.begin() + from + 1);
    RenumberChildren(static_cast<size_t>(std::min(from, to)));
    ChildrenChangedFrom(std::min(from, to));
}

// Makes order the new child list; current children not in it are returned owned by the caller,
// with no parent, and every entry of order must be non-null.
std::vector<std::unique_ptr<CQNXMLNode>> CQNXMLNode::ReplaceChildren(const std::vector<CQNXMLNode*>& order)
{
    // The new list, the list of those leaving and the room for the children are made before
    // anything changes.
    if (!order.empty())
        MutableChildren();
    ChildList arranged;
    arranged.reserve(order.size());
    std::vector<std::unique_ptr<CQNXMLNode>> leaving;
    leaving.reserve(static_cast<size_t>(GetChildCount()));
    std::vector<char> kept(static_cast<size_t>(GetChildCount()), 0);
    for (CQNXMLNode* node : order) {
        if (node->m_parent == this)
            kept[static_cast<size_t>(node->m_indexInParent)] = 1;
    }
    // Each run of leaving children is told whole, so a place moves beside the run, onto a child
    // that stays.
    for (int first = 0; first < GetChildCount();) {
        // Example: kept flags 1, 0, 0, 1, 0 tell the ranges 1 to 3 and 4 to 5.
        if (kept[static_cast<size_t>(first)]) {
            ++first;
            continue;
        }
        int last = first + 1;
        while (last < GetChildCount() && !kept[static_cast<size_t>(last)])
            ++last;
        TellPlacesLeaving(first, last);
        first = last;
    }
    if (m_links != nullptr) {
        for (size_t i = 0; i < m_links->children.size(); ++i) {
            std::unique_ptr<CQNXMLNode>& child = m_links->children[i];
            if (!kept[i]) {
                child->m_parent = nullptr;
                leaving.push_back(std::move(child));
            } else {
                // A kept child is released here because arranged takes ownership of it again
                // below.
                child.release();
            }
        }
        m_links->children.clear();
    }
    for (CQNXMLNode* node : order) {
        node->m_parent = this;
        arranged.emplace_back(node);
    }
    if (m_links != nullptr)
        m_links->children.swap(arranged);
    RenumberChildren(0);
    ChildrenChangedFrom(0);
    return leaving;
}

void CQNXMLNode::RemoveChildren(int index, int count)
{
    // Clamping in 64 bits keeps index + count from overflowing: index 2, count INT_MAX and 5
    // children give the range 2 to 5; a negative count removes nothing.
    const int64_t size = GetChildCount();
    const int first = static_cast<int>(std::clamp<int64_t>(index, 0, size));
    const int last = static_cast<int>(std::clamp<int64_t>(int64_t(index) + std::max(count, 0), first, size));
    if (last == first)
        return;
    TellPlacesLeaving(first, last);
    ChildList& children = m_links->children;
    for (int i = first; i < last; ++i) {
        children[static_cast<size_t>(i)]->m_parent = nullptr;
        // Released, not deleted: ownership passes to the caller, and the cleared parent link keeps
        // a later delete from touching this list.
        children[static_cast<size_t>(i)].release();
    }
    children.erase(children.begin() + first, children.begin() + last);
    RenumberChildren(static_cast<size_t>(first));
    ChildrenChangedFrom(first);
}

void CQNXMLNode::RemoveChild(CQNXMLNode* node)
{
    const int index = IndexOfChild(node);
    if (index >= 0)
        RemoveChildren(index, 1);
}

void CQNXMLNode::RemoveAllChildren()
{
    RemoveChildren(0, GetChildCount());
}

void CQNXMLNode::Detach()
{
    if (m_parent) {
        m_parent->RemoveChild(this);
        m_parent = nullptr;
    }
}

CQNXMLNode* CQNXMLNode::DetachAndDelete()
{
    Detach();
    // Removing the node first means its destructor finds no parent; the null return lets a caller
    // clear its pointer in the same statement.
    delete this;
    return nullptr;
}

void CQNXMLNode::DeleteAllChildren()
{
    // The list is emptied first, so the children's destructors find no parent to leave.
    if (m_links == nullptr)
        return;
    if (!m_links->children.empty())
        TellPlacesLeaving(0, GetChildCount());
    const ChildList children = std::move(m_links->children);
    m_links->children = ChildList();
    // The link block is dropped when no attributes remain, returning the node to its smallest
    // form.
    if (m_links->attributes == nullptr)
        m_links.reset();
    // The moved list still owns the children and deletes them when it goes out of scope, after the
    // parent links are cleared and ChildrenChangedFrom has run.
    for (auto& child : children)
        child->m_parent = nullptr;
    if (!children.empty())
        ChildrenChangedFrom(0);
}

// Each list is moved into one of its size, not shrunk by shrink_to_fit, which would hide a
// failed allocation: without memory this throws bad_alloc and leaves the list as it was.
void CQNXMLNode::FitChildLists()
{
    if (m_links == nullptr)
        return;
    ChildList& children = m_links->children;
    if (children.capacity() > children.size()) {
        ChildList fitted;
        fitted.reserve(children.size());
        std::move(children.begin(), children.end(), std::back_inserter(fitted));
        children.swap(fitted);
    }
    for (const auto& child : children)
        child->FitChildLists();
}

void CQNXMLNode::DeleteChildAt(int index)
{
    if (CQNXMLNode* child = GetChildAt(index))
        child->DetachAndDelete();
}

// Copies this node's class down the whole subtree, parents before children.
void CQNXMLNode::PropagateClass()
{
    for (const auto& child : Children()) {
        child->m_class = m_class;
        child->PropagateClass();
    }
}

void CQNXMLNode::CopyInto(CQNXMLNode* target) const
{
    // Only a target of the same runtime class is filled: the node is stored to a memory file and
    // loaded into the target, whose existing children stay and get the copies appended after them.
    if (!target || target->GetRuntimeClass() != GetRuntimeClass())
        return;
    CMemFile file;
    CArchive store(&file, CArchive::store);
    const_cast<CQNXMLNode*>(this)->Serialize(store);
    store.Close();
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    target->Serialize(load);
}

// Each static form guards a null node: it gives 0 or null for most, -1 for the index and the child
// insertions, and does nothing for the void ones.
int CQNXMLNode::SetText(CQNXMLNode* node, const CStringW& text) { return node ? node->SetText(text) : 0; }
int CQNXMLNode::SetText(CQNXMLNode* node, const char16_t* text) { return node ? node->SetText(text) : 0; }
int CQNXMLNode::SetText(CQNXMLNode* node, char16_t unit) { return node ? node->SetText(unit) : 0; }
int CQNXMLNode::GetIndexInParent(const CQNXMLNode* node) { return node ? node->GetIndexInParent() : -1; }
CQNXMLNode* CQNXMLNode::GetRoot(CQNXMLNode* node) { return node ? node->GetRoot() : nullptr; }

CQNXMLNode* CQNXMLNode::FindAncestorOfType(CQNXMLNode* node, int code, int includeSelf)
{
    return node ? node->FindAncestorOfType(code, includeSelf) : nullptr;
}

CQNXMLNode* CQNXMLNode::FindAncestorWithFlags(CQNXMLNode* node, int mask, int includeSelf)
{
    return node ? node->FindAncestorWithFlags(mask, includeSelf) : nullptr;
}

int CQNXMLNode::IsChild(const CQNXMLNode* parent, const CQNXMLNode* node) { return parent ? parent->IsChild(node) : 0; }

int CQNXMLNode::IsAncestorOf(const CQNXMLNode* ancestor, const CQNXMLNode* node)
{
    return ancestor ? ancestor->IsAncestorOf(node) : 0;
}

int CQNXMLNode::AppendChild(CQNXMLNode* parent, CQNXMLNode* node) { return parent ? parent->AppendChild(node) : -1; }

int CQNXMLNode::InsertChildAt(CQNXMLNode* parent, int index, CQNXMLNode* node)
{
    return parent ? parent->InsertChildAt(index, node) : -1;
}

void CQNXMLNode::RemoveChildren(CQNXMLNode* parent, int index, int count)
{
    if (parent)
        parent->RemoveChildren(index, count);
}

void CQNXMLNode::RemoveChild(CQNXMLNode* parent, CQNXMLNode* node)
{
    if (parent)
        parent->RemoveChild(node);
}

void CQNXMLNode::RemoveAllChildren(CQNXMLNode* parent)
{
    if (parent)
        parent->RemoveAllChildren();
}

void CQNXMLNode::Detach(CQNXMLNode* node)
{
    if (node)
        node->Detach();
}

CQNXMLNode* CQNXMLNode::DetachAndDelete(CQNXMLNode* node)
{
    return node ? node->DetachAndDelete() : nullptr;
}

void CQNXMLNode::Serialize(CArchive& ar)
{
    // Stream form: the text's stream form, then six 32-bit values with the child count last, then
    // each child as an object.
    if (ar.IsStoring()) {
        m_text.Store(ar);
        ar << int32_t(m_typeCode) << int32_t(m_flags) << int32_t(m_blank) << int32_t(m_idClass)
           << int32_t(m_class) << int32_t(GetChildCount());
        for (const auto& child : Children())
            ar.WriteObject(child.get());
        return;
    }
    CStringW text;
    text.Serialize(ar);
    int32_t typeCode, flags, blank, idClass, nodeClass, count;
    ar >> typeCode >> flags >> blank >> idClass >> nodeClass >> count;
    // Flags and blank must fit a signed 8-bit value, so 200 is refused; both class codes must lie
    // from kMinClassCode to kMaxClassCode.
    if (count < 0 || flags != static_cast<int8_t>(flags) || blank != static_cast<int8_t>(blank) ||
        !IsClassCode(idClass) || !IsClassCode(nodeClass))
        ar.ThrowException(CArchiveException::genericException);
    std::vector<std::unique_ptr<CQNXMLNode>> children;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CQNXMLNode> child = ar.ReadNewObject<CQNXMLNode>();
        // A throw here frees the children read so far along with the vector, and the node is
        // unchanged.
        if (!child)
            ar.ThrowException(CArchiveException::genericException);
        children.push_back(std::move(child));
    }
    // Everything is read; from here on nothing fails.
    if (!children.empty())
        MutableChildren().reserve(Children().size() + children.size());
    m_text = std::move(text);
    m_typeCode = typeCode;
    m_flags = flags;
    m_blank = blank;
    m_idClass = idClass;
    m_class = nodeClass;
    // Loaded children are appended after any the node already has, and only they are renumbered.
    const size_t firstNew = Children().size();
    for (auto& child : children) {
        child->m_parent = this;
        m_links->children.push_back(std::move(child));
    }
    RenumberChildren(firstNew);
    if (!children.empty())
        ChildrenChangedFrom(static_cast<int>(firstNew));
}

void RegisterBaseClasses(CRuntimeClassRegistry& registry)
{
    registry.Add(RUNTIME_CLASS(CStringW));
    registry.Add(RUNTIME_CLASS(CQNXMLNode));
}
