/*
 * Loads a print file into an XML document and checks that it carries an XSL stylesheet and an FO
 * flow. It reads the part list from that flow, then detaches the stylesheet and transforms the
 * rest of the document by it. ReadPartPath turns each apply-templates select path into question
 * numbers and a kind, and ReadPartList keeps one entry per flow child in order, so entry k matches
 * the k-th block container of the result. Derived exports then step through the list with the part
 * counter and read the source fields that Load fills.
 */
#include "export/xsl_fo_reader.h"

#include "base/element_classes.h"
#include "base/element_vocabulary.h"
#include "base/wide_string.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "printfile/fo_tree.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Load sets these declarations one at a time as SelectionNamespaces, each just before the searches
// that use its prefix.
constexpr char16_t kXslNamespaces[] = u"xmlns:xsl='http://www.w3.org/1999/XSL/Transform'";
constexpr char16_t kFoNamespaces[] = u"xmlns:fo='http://www.w3.org/1999/XSL/Format'";

// A substring test: CStringW::Find gives a negative index when word is absent.
bool Contains(const CStringW& text, const char16_t* word) { return text.Find(word) >= 0; }

}  // namespace

bool ReadPartPath(CStringW select, EXPORT_PART* part)
{
    std::vector<CStringW> steps;
    SplitPath(steps, select);
    // Four steps or more name a question part: step 1 gives the major number, step 2 the minor
    // number, and step 3 the kind. Step 0 is not read.
    if (steps.size() >= 4) {
        part->major = GetPathStepIndex(steps[1]);
        // A step 2 without "smon" belongs to the major question itself, so minor is 0.
        part->minor = Contains(steps[2], u"smon") ? GetPathStepIndex(steps[2]) : 0;
        const CStringW& last = steps[3];
        // Word k maps to kind k + 1, in the order of ExportPartKind.
        static constexpr const char16_t* kKindWords[] = {u"dai", u"ran", u"kai", u"setsu", u"gai"};
        part->kind = ExportPartKind::kLiteral;
        for (int k = 0; k < 5; ++k) {
            if (Contains(last, kKindWords[k])) {
                // The first word found in the last step wins. When no word is found the kind stays
                // kLiteral, and the path still counts as read.
                part->kind = k + 1;
                break;
            }
        }
        return true;
    }
    // Two or three steps are accepted only for a text box, whose step 1 must contain "gai". Major
    // and minor keep their values.
    if (steps.size() >= 2) {
        if (!Contains(steps[1], u"gai"))
            return false;
        part->kind = ExportPartKind::kGai;
        return true;
    }
    return false;
}

SPLIT_PATH SplitFilePath(const std::string& path)
{
    SPLIT_PATH split;
    const size_t slash = path.find_last_of('/');
    std::string file = path;
    if (slash != std::string::npos) {
        split.directory = path.substr(0, slash + 1);
        file = path.substr(slash + 1);
    }
    // Only "/" separates folders, and a dot in first place is no extension. For example,
    // "a/b/c.tar.gz" gives "a/b/", "c.tar" and ".gz", while ".profile" stays whole as the name.
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot != 0) {
        split.name = file.substr(0, dot);
        split.extension = file.substr(dot);
    } else {
        split.name = file;
    }
    return split;
}

bool IsBareFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // Refusing both separators and NUL, on top of "." and "..", leaves only a name inside one
    // folder.
    for (char16_t unit : name)
        if (unit == u'/' || unit == u'\\' || unit == 0)
            return false;
    return true;
}

CXslFoReader::CXslFoReader() : m_dom(std::make_unique<XmlDocument>()) {}

CXslFoReader::~CXslFoReader() = default;

const EXPORT_PART* CXslFoReader::CurrentPart() const
{
    // The counter is signed. A negative value or one past the end gives null, so callers check
    // before reading.
    if (m_partCounter < 0 || static_cast<size_t>(m_partCounter) >= m_parts.size())
        return nullptr;
    return &m_parts[static_cast<size_t>(m_partCounter)];
}

void CXslFoReader::DeleteSourceIfAsked() const
{
    // Nothing happens unless deletion was asked and a path was loaded. The error_code overload
    // reports a failed remove instead of throwing, and the result is ignored.
    if (!m_deleteSource || m_sourcePath.empty())
        return;
    std::error_code error;
    fs::remove(m_sourcePath, error);
}

std::string CXslFoReader::SideFilePath(std::u16string_view name) const
{
    if (!IsBareFileName(name))
        return std::string();
    // m_sourceDirectory keeps its trailing "/", so the name joins it directly; Load leaves the
    // drive part empty.
    return m_sourceDrive + m_sourceDirectory + Utf16ToUtf8(name);
}

void CXslFoReader::ShowMessage(const std::u16string& text)
{
    ShellMessageBox(text, kExportMessageCaption, MB_OK);
}

std::u16string CXslFoReader::ErrorText(const char16_t* what, const XmlParseError& error)
{
    CStringW text;
    // %s takes the wide strings what and reason. The code prints in hexadecimal, and line and
    // position print as longs.
    text.Format(u"%s Error: Code=0x%x Source=Line:%ld; Char:%ld Error Description=%s", what,
                static_cast<unsigned>(error.errorCode), error.line, error.linepos, std::u16string_view(error.reason));
    return std::u16string(text.View());
}

BOOL CXslFoReader::Load(const std::string& path)
{
    // An empty path fails before any member changes.
    if (path.empty())
        return FALSE;
    // Resetting first means a failed load never reports the previous document's direction.
    m_vertical = FALSE;
    m_sourcePath = path;
    const SPLIT_PATH split = SplitFilePath(path);
    m_sourceDrive.clear();
    m_sourceDirectory = split.directory;
    m_sourceName = split.name;
    m_sourceExtension = split.extension;
    try {
        if (!m_dom->load(path)) {
            ShowMessage(ErrorText(u"XML Parsing", m_dom->parseError()));
            return FALSE;
        }
        m_dom->setProperty(u"SelectionLanguage", u"XPath");
        m_dom->setProperty(u"SelectionNamespaces", kXslNamespaces);
        // XPath with the xsl prefix looks for the stylesheet anywhere in the document; without one
        // there is nothing to apply.
        const XmlNode stylesheet = m_dom->selectSingleNode(u"//xsl:stylesheet");
        if (!stylesheet)
            return FALSE;
        m_dom->setProperty(u"SelectionNamespaces", kFoNamespaces);
        // Without the stylesheet's flow there is no part list to number the labels by.
        const XmlNode flow = m_dom->selectSingleNode(u"//fo:flow");
        if (!flow || !ReadPartList(flow))
            return FALSE;
        XmlNode documentElement = m_dom->documentElement();
        // The stylesheet must come off the document element itself, handed back by removeChild as
        // that same node, so that it is not transformed along with the content it styles.
        if (!documentElement || !(documentElement.removeChild(stylesheet) == stylesheet))
            return FALSE;
        // Transform shows its own messages when it fails.
        if (!Transform(stylesheet))
            return FALSE;
        m_dom->setProperty(u"SelectionNamespaces", kFoNamespaces);
        // Any tb-rl writing-mode attribute on the first page master found marks the output
        // vertical. Otherwise the flag stays as reset above.
        if (const XmlNode master = m_dom->selectSingleNode(u"//fo:simple-page-master")) {
            for (const XmlNode& attribute : master.attributes())
                if (attribute.nodeName() == u"writing-mode" && attribute.nodeValue() == u"tb-rl")
                    m_vertical = TRUE;
        }
    } catch (const XmlError&) {
        // XML errors and memory exhaustion from any step end in failure with no message, and the
        // delete-source flag keeps its value.
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // Only a full success clears the delete-source flag.
    m_deleteSource = FALSE;
    return TRUE;
}

bool CXslFoReader::ReadPartList(const XmlNode& flow)
{
    // The tree is rebuilt and the list emptied on every call, so a failed call leaves no stale
    // entries.
    m_partTree.reset(BuildFoTree(flow));
    m_parts.clear();
    // A flow with no children fails, since there would be no part to number.
    if (!m_partTree || m_partTree->GetChildCount() == 0)
        return false;
    for (int k = 0; k < m_partTree->GetChildCount(); ++k) {
        const CQNXMLNode* child = m_partTree->GetChildAt(k);
        if (child == nullptr)
            return false;
        EXPORT_PART part;
        // Children other than apply-templates become default entries (numbers 0, kind kLiteral) so
        // that indices stay aligned with the flow. An unreadable select path fails the whole list.
        if (child->m_typeCode == XEC_XSL_APPLY_TEMPLATES) {
            const auto* apply = static_cast<const CXslApplyTemplates*>(child);
            if (!ReadPartPath(apply->m_select, &part))
                return false;
        }
        m_parts.push_back(part);
    }
    return true;
}

// Transforms the whole document, now without its stylesheet, by that stylesheet, and loads the
// result in its place.
bool CXslFoReader::Transform(const XmlNode& stylesheet)
{
    // The document is transformed in place, its result taking the place of its content, with no
    // copy of the source and no text of the result to read back.
    const XmlDocument::TransformStep step = m_dom->transformByOwnStylesheet(stylesheet);
    // A failed transformation or an empty result shows the fixed message first, then the detail of
    // the document's parse error.
    if (step == XmlDocument::TransformStep::Transform || step == XmlDocument::TransformStep::EmptyResult) {
        ShowMessage(u"XSLTでのエラー");
        ShowMessage(ErrorText(u"XSLT", m_dom->parseError()));
        return false;
    }
    // The result could not be read back as XML, so it is reported as an FO parse error.
    if (step == XmlDocument::TransformStep::LoadResult) {
        ShowMessage(ErrorText(u"FO Parsing", m_dom->parseError()));
        return false;
    }
    return true;
}
