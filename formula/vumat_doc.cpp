/*
 * Keeps one formula for an object server: it makes an empty formula or reads one from the object's
 * bytes, writes it back as an XSL-FO fragment, and lays it out. Serialize reads the archive into a
 * byte vector and hands it to LoadObjectData, which skips to the first "<", converts from code
 * page 932, parses through LoadXmlString and ReadFoDocument, and swaps in the new root only when
 * that succeeds. Storing goes through StoreObjectData and ExportMathFo. Replacing a loaded root or
 * deleting the root clears the undo history first. Each load ends with LayoutRoot, which measures
 * in 1/100 mm on a 96-dpi mapping.
 */
#include "formula/vumat_doc.h"

#include "base/element_classes.h"
#include "formula/vumat_app.h"
#include "formula/vumat_srvr_item.h"
#include "nodes/display_map.h"
#include "nodes/undo.h"
#include "platform/codepage.h"
#include "platform/shell.h"
#include "printfile/fo_fragment.h"
#include "printfile/fo_tree.h"

#include <algorithm>
#include <new>

namespace {

// Lets the XPath queries in ReadFoDocument resolve the "fo:" prefix.
constexpr const char16_t* kFoNamespaceDeclaration = u"xmlns:fo='http://www.w3.org/1999/XSL/Format'";
// The data is read in pieces of this size until a piece comes back short.
constexpr UINT kReadPiece = 10;
// Without a stored size the formula is laid out on an A4 page turned sideways.
constexpr int kLayoutWidth = 29700;
constexpr int kLayoutHeight = 21000;

// False for an absent or empty value, so a missing id attribute never matches a marker.
bool Contains(const std::optional<std::u16string>& value, std::u16string_view part)
{
    return value && !value->empty() && value->find(part) != std::u16string::npos;
}

}  // namespace

CVumatDoc::CVumatDoc() = default;

// The history is emptied before the root goes, in the same order DeleteRoot keeps.
CVumatDoc::~CVumatDoc()
{
    m_history.ClearUndo();
    m_root.reset();
}

void CVumatDoc::DeleteRoot()
{
    // Groups that name nodes of the formula go with it.
    m_history.ClearUndo();
    m_root.reset();
}

// OnNewDocument passes 1 and a load that gives no formula passes 0; the undo history is left
// untouched here.
void CVumatDoc::MakeEmptyRoot(int useMathsFont)
{
    auto root = std::make_unique<CEditMathSentence>();
    root->m_vertical = 0;
    root->InitContent(useMathsFont);
    m_root = std::move(root);
}

// A new document keeps an existing root and makes an empty one only when there is none; either way
// it is laid out at once.
BOOL CVumatDoc::OnNewDocument()
{
    if (!COleServerDoc::OnNewDocument())
        return FALSE;
    if (!m_root)
        MakeEmptyRoot(1);
    LayoutRoot();
    return TRUE;
}

// The history is cleared, and the root deleted, before the base class runs; the views are notified
// only after the root is gone.
void CVumatDoc::DeleteContents()
{
    ClearUndo();
    DeleteRoot();
    COleServerDoc::DeleteContents();
    UpdateAllViews(0);
}

COleServerItem* CVumatDoc::OnGetEmbeddedItem() { return new CVumatSrvrItem(this); }

void CVumatDoc::OnDeactivateUI(BOOL)
{
    UpdateAllViews(0);
    UpdateAllItems(0);
}

// ---------------------------------------------------------------------------------------------
// FORMULA_OBJECT_DATA

void CVumatDoc::Serialize(CArchive& ar)
{
    // A failed store throws before anything is written to the archive.
    if (ar.IsStoring()) {
        std::string bytes;
        if (!StoreObjectData(&bytes))
            throw CArchiveException(CArchiveException::genericException);
        ar.Write(bytes.data(), bytes.size());
        return;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(4096);
    uint8_t piece[kReadPiece];
    // Example: 25 stored bytes come in as reads of 10, 10 and 5, and the short read ends the loop;
    // exactly 20 bytes take a third read that returns 0. Past kMaxObjectData the loop stops as
    // well.
    for (;;) {
        const UINT got = ar.Read(piece, kReadPiece);
        bytes.insert(bytes.end(), piece, piece + got);
        if (got < kReadPiece || bytes.size() > kMaxObjectData)
            break;
    }
    // LoadObjectData applies the size limit again and rejects data over it.
    LoadObjectData(bytes);
}

bool CVumatDoc::StoreObjectData(std::string* bytes)
{
    bytes->clear();
    // Running out of memory leaves bytes empty and returns false, which Serialize turns into an
    // archive exception.
    try {
        auto container = std::make_unique<CFoBlockContainer>();
        XML_BUILD_CONTEXT context;
        context.Clear();
        BuildXmlTree(m_root.get(), container.get(), &context);
        // The container gets the document's size only when the object keeps an explicit one.
        if (m_sizeStored) {
            container->m_width = m_storedWidth;
            container->m_height = m_storedHeight;
        }
        // The answers-visible flag is the inverse of m_answersHidden, so a formula read with
        // hidden answers is written with them hidden too.
        return ExportMathFo(container.get(), !m_answersHidden, bytes);
    } catch (const std::bad_alloc&) {
        bytes->clear();
        return false;
    }
}

bool CVumatDoc::ExportMathFo(CFoBlockContainer* container, bool answersVisible, std::string* bytes)
{
    return WriteFormulaObjectFragment(container, answersVisible, bytes);
}

RENDER_OPTIONS CVumatDoc::RenderOptions() const
{
    RENDER_OPTIONS options = kFormulaEditorRenderOptions;
    options.inTextAnswers = !m_answersHidden;
    return options;
}

void CVumatDoc::LoadObjectData(const std::vector<uint8_t>& bytes)
{
    // Any bytes before the first "<" are skipped as preamble.
    const auto start = std::find(bytes.begin(), bytes.end(), uint8_t('<'));
    bool loaded = false;
    // Data over the limit is treated like text with no formula.
    if (start != bytes.end() && bytes.size() <= kMaxObjectData) {
        const std::string_view text(reinterpret_cast<const char*>(&*start), size_t(bytes.end() - start));
        auto root = std::make_unique<CEditMathSentence>();
        // Parsing goes into a fresh root, so the current formula stays as it is when parsing
        // fails.
        if (LoadXmlString(root.get(), CStringW(Cp932ToWide(text)))) {
            m_history.ClearUndo();
            m_root = std::move(root);
            loaded = true;
            // The stored size is taken only when the read root carries one; a root of 0 by 0 keeps
            // the document's previous values.
            if (m_root->m_width > 0 || m_root->m_height > 0) {
                m_storedWidth = m_root->m_width;
                m_storedHeight = m_root->m_height;
                m_sizeStored = 1;
            }
        }
    }
    // Text that gives no formula (no "<" at all included) leaves the document an empty one.
    if (!loaded && !m_root)
        MakeEmptyRoot(0);
    // Layout runs even after a failed load, on whichever root the document now has.
    LayoutRoot();
}

int CVumatDoc::LoadXmlString(CEditMathSentence* root, const CStringW& text)
{
    try {
        XmlDocument document;
        // A parse error is shown with its code, line, character and reason, and the caller gets 0.
        if (!document.loadXML(text.View())) {
            const XmlParseError& error = document.parseError();
            CStringW message;
            message.Format(u"XML Parsing Error: Code=0x%x Source=Line:%ld; Char:%ld Error Description=%s",
                           static_cast<int>(error.errorCode), static_cast<int>(error.line),
                           static_cast<int>(error.linepos), CStringW(error.reason));
            ShellMessageBox(message.View().data(), CVumatApp::kCaption, MB_OK);
            return 0;
        }
        return ReadFoDocument(root, document);
    } catch (const XmlError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CVumatDoc::ReadFoDocument(CEditMathSentence* root, XmlDocument& document)
{
    try {
        document.setProperty(u"SelectionLanguage", u"XPath");
        document.setProperty(u"SelectionNamespaces", kFoNamespaceDeclaration);
        // A block-container whose id contains "converted" marks the size as stored; this is set
        // before the root checks below.
        if (const XmlNode container = document.selectSingleNode(u"//fo:block-container"))
            if (Contains(container.getAttribute(u"id"), u"converted"))
                m_sizeStored = 1;
        const XmlNode top = document.documentElement();
        if (!top)
            return 0;
        // The answer-hiding marker is read only on an fo:root element and only ever sets the flag,
        // never clears it.
        if (top.nodeName() == u"fo:root" && Contains(top.getAttribute(u"id"), u"cyukaiinvisible"))
            m_answersHidden = true;
        std::unique_ptr<CQNXMLNode> tree(BuildFoTree(top));
        // Only a tree whose top element is an fo:root is converted into the formula.
        if (!tree || tree->m_typeCode != XEC_FO_ROOT)
            return 0;
        BuildFromFo(tree.get(), root);
        return 1;
    } catch (const XmlError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

void CVumatDoc::LayoutRoot(CDC* dc, CDisplayMap* map, bool changedOnly)
{
    if (!m_root)
        return;
    std::unique_ptr<CDC> screen;
    std::unique_ptr<CDC> memory;
    // Without a given context, a memory context compatible with the screen is made; if either step
    // fails, no layout happens.
    if (dc == nullptr) {
        screen = CreateScreenDC();
        memory = screen ? screen->CreateCompatibleDC() : nullptr;
        if (!memory)
            return;
        dc = memory.get();
    }
    CDisplayMap ownMap;
    // Without a given map, a local one at 96 dpi and 100 percent is used.
    if (map == nullptr) {
        ownMap.SetResolution(96, 96, 100);
        map = &ownMap;
    }
    LAYOUT_CONTEXT context;
    context.options = RenderOptions();
    // Example: with no size kept and a stored width of 5000, the width is max(29700, 5000) =
    // 29700; with a kept width of 12000 it is 12000.
    context.availableWidth = std::max(m_sizeStored ? m_storedWidth : kLayoutWidth, m_storedWidth);
    context.fullWidth = context.availableWidth;
    context.pageHeight = std::max(m_sizeStored ? m_storedHeight : kLayoutHeight, m_storedHeight);
    context.remainingHeight = context.pageHeight;
    // The caller's mapping is saved and restored around measuring, so a given context comes back
    // unchanged.
    const int savedDc = dc->SaveDC();
    // 2540 logical units to 96 pixels makes one unit 1/100 mm at 96 dpi, since an inch is 2540
    // hundredths of a millimetre.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(2540, 2540);
    dc->SetViewportExt(96, 96);
    // A full layout marks every node dirty first, so all of them are measured again.
    if (!changedOnly)
        m_root->SetDirtyRecursive(1);
    m_root->Measure(dc, map, &context);
    dc->RestoreDC(savedDc);
    // Placement runs after the context is restored and takes its direction from the map.
    m_root->Layout(&context, map->IsVertical());
}

std::u16string CVumatDoc::PrintRefusal(const std::string& path) const
{
    // The formula file's own paper is checked first, and the container's paper only when that
    // gives no refusal.
    if (std::u16string refusal = FormulaFiles().Refusal(path); !refusal.empty())
        return refusal;
    return ContainerPaperFiles().Refusal(path);
}

std::u16string CVumatDoc::CopyRefusal(const std::string& path) const
{
    // A copy onto a temporary of a running save of the formula file would be renamed in its place.
    if (FormulaFiles().IsSaveBookkeeping(path))
        return PaperFileRefusalOf(path);
    // Apart from that bookkeeping, only the container's paper is checked, so the formula file
    // itself may be the target.
    return ContainerPaperFiles().Refusal(path);
}
