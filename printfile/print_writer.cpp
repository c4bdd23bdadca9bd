/*
 * Builds a print file from a document root. WritePrintXml loads the skeleton resource for the
 * writing direction, fills its search data, question records and page geometry, then adds the data
 * part ("kim", "gai", "dmon" and their part elements) before the stylesheet, the page-sequence
 * references and flow entries, and one xsl:template per part emitted from the converted FO flow.
 * The part references that BuildPartPaths fills drive each of these steps in order, and the data
 * elements must exist before any CDataPathFinder looks them up. SavePrintFile converts the paper
 * and puts its side files and print file in place together through a FileReplacementGroup.
 * WriteTemporaryPrintFile writes straight to the path and hands the system's error back to the
 * caller.
 */
#include "printfile/print_writer.h"

#include "base/element_classes.h"
#include "base/element_vocabulary.h"
#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/pagination.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "nodes/picture_node.h"
#include "nodes/question_parts.h"
#include "printfile/data_path_finder.h"
#include "platform/heap.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "printfile/edit_to_fo.h"
#include "printfile/print_messages.h"
#include "printfile/print_reader.h"
#include "printfile/print_resources.h"
#include "printfile/template_emitters.h"

#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Declares both prefixes, so the XPath look-ups below can name fo: and xsl: elements in the same
// document.
constexpr char16_t kNamespaces[] =
    u"xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'";
// The part kind (m_applyReserved[3]) that marks a text-box entry: it gets a "gai" element and no
// question elements or numbered part paths.
constexpr int kTextBoxPartKind = 5;

bool LoadSkeleton(XmlDocument& document, bool vertical)
{
    // An empty resource is passed on to loadXML as it is; only a parse failure is reported here.
    std::u16string text = LoadXmlResource(vertical ? IDR_XML_SKELETON_VERTICAL : IDR_XML_SKELETON);
    if (!text.empty() && text.front() == u'\uFEFF')
        text.erase(0, 1);
    if (document.loadXML(text))
        return true;
    ReportParseError(u"XML Parsing Error", document.parseError());
    return false;
}

// Non-owning pointers in list order; they stay valid only while m_mondaiList is not changed.
std::vector<const CMondaiInfo*> Records(const CEditPrint* root)
{
    std::vector<const CMondaiInfo*> records;
    for (const auto& record : root->m_mondaiList)
        records.push_back(record.get());
    return records;
}

// False when the question records could not be rebuilt: stale records must not be written.
bool FillMondaiIds(CEditPrint* root, XmlDocument& document)
{
    // Ids are assigned, and a failure stops the write, only when the skeleton has a MondaiID
    // element. MondaiID2 is filled from the records as they stand either way.
    if (XmlNode ids = document.selectSingleNode(u"//MondaiID")) {
        if (!root->AssignMondaiIds())
            return false;
        ids.setText(FormatMondaiIdText(Records(root)).View());
    }
    if (XmlNode ids2 = document.selectSingleNode(u"//MondaiID2"))
        ids2.setText(FormatMondaiId2Text(Records(root)).View());
    return true;
}

void FillGeometry(CEditPrint* root, XmlDocument& document)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    root->GetMargins(&left, &top, &right, &bottom);
    int width = root->m_geometry.width;
    int height = root->m_geometry.height;
    // The root keeps a vertical paper in its own orientation and the file stores it turned. For
    // example, margins l=10, t=20, r=30, b=40 are written as left 20, top 30, right 40, bottom 10;
    // the reader's SetMargins(bottom, left, top, right) turns them back to 10, 20, 30, 40.
    if (root->m_vertical != 0) {
        std::swap(width, height);
        const int l = left, t = top, r = right, b = bottom;
        left = t, top = r, right = b, bottom = l;
    }
    const struct {
        const char16_t* name;
        int value;
    } values[] = {{u"page-width", width}, {u"page-height", height}, {u"margin-left", left},
                  {u"margin-top", top},   {u"margin-right", right}, {u"margin-bottom", bottom}};
    // Only attributes the skeleton's masters already carry are overwritten; a missing attribute is
    // not added.
    for (XmlNode master : document.selectNodes(u"//fo:simple-page-master")) {
        for (const auto& value : values)
            if (master.getAttribute(value.name))
                master.setAttribute(value.name, FormatMillimetres(value.value).View());
    }
    // A single column keeps the skeleton's own value. A count above 1 replaces column-count only
    // on region bodies that already have that attribute.
    if (root->m_geometry.columnCount > 1) {
        CStringW count;
        count.Format(u"%d", root->m_geometry.columnCount);
        for (XmlNode body : document.selectNodes(u"//fo:region-body"))
            if (body.getAttribute(u"column-count"))
                body.setAttribute(u"column-count", count.View());
    }
}

XmlNode AppendNamed(XmlDocument& document, XmlNode parent, const char16_t* name)
{
    return parent.appendChild(document.createElement(name));
}

void AppendQuestionParts(XmlDocument& document, XmlNode question)
{
    // Every question and sub-question element holds these four part elements, in this order.
    for (const char16_t* name : {u"dai", u"ran", u"kai", u"setsu"})
        AppendNamed(document, question, name);
}

// A part that shares its question and kind with an earlier one has a numbered path ("dai[2]"):
// its element is added after the others of that name.
bool AddRepeatedPartElement(XmlDocument& document, const CDataPathFinder& finder, const CStringW& path)
{
    // A path that already resolves needs nothing. Otherwise exactly one element is appended per
    // call. For "/print/dmon[1]/mon/dai[2]", the parent is "/print/dmon[1]/mon" and the new
    // element is "dai". The final look-up decides success, so "dai[3]" fails unless "dai[2]"
    // already exists.
    if (finder.Find(path.View()))
        return true;
    const std::u16string_view text = path.View();
    const size_t slash = text.rfind(u'/');
    // The bracket is searched for only after the last slash, so "[1]" in an earlier step such as
    // "dmon[1]" is not taken as the index.
    const size_t bracket = text.find(u'[', slash == std::u16string_view::npos ? 0 : slash);
    if (slash == std::u16string_view::npos || bracket == std::u16string_view::npos)
        return false;
    XmlNode parent = finder.Find(text.substr(0, slash));
    if (!parent)
        return false;
    parent.appendChild(document.createElement(text.substr(slash + 1, bracket - slash - 1)));
    return static_cast<bool>(finder.Find(path.View()));
}

// The element children of a parent with the name, in document order.
std::vector<XmlNode> NamedChildren(XmlNode parent, std::u16string_view name)
{
    // Only direct children that are elements count; text and comment nodes with the same name are
    // skipped.
    std::vector<XmlNode> children;
    for (XmlNode child = parent.firstChild(); child; child = child.nextSibling())
        if (child.nodeType() == XmlNodeType::Element && child.nodeName() == name)
            children.push_back(child);
    return children;
}

// A paper read from a file may hold parts of a question or sub-question whose elements before
// it were empty (no part of theirs reached the paper), or a sub-question without its question
// text: each part's question and sub-question get their elements, empty ones filling the places
// before them, as many as a paper may name.
bool AddQuestionsWithoutText(XmlDocument& document, XmlNode print, XmlNode stylesheet, const CFoFlow* references)
{
    // Caps the dmon and smon elements added during the whole call, counted together. Going past it
    // fails the write instead of letting one bad part number grow the document without bound.
    constexpr int kMaxAddedQuestions = 65536;
    int added = 0;
    std::vector<XmlNode> questions = NamedChildren(print, u"dmon");
    // Filled lazily: a question's smon elements are counted once from the document, then advanced
    // as new ones are appended.
    std::map<int, int> subQuestions;  // by major number, counted when first needed
    for (int i = 0; i < references->GetChildCount(); ++i) {
        const auto* entry = NodeAs<const CXslApplyTemplates>(references->GetChildAt(i));
        // Text-box entries and entries that are not apply-templates have no question to fill.
        if (entry == nullptr || entry->m_applyReserved[3] == kTextBoxPartKind)
            continue;
        const int major = entry->m_applyReserved[1];
        const int sub = entry->m_applyReserved[2];
        if (major < 1 || sub < 0)
            continue;  // a path no element can have: its look-up fails the write
        // New dmon elements go before the stylesheet, so the data part stays ahead of it. For
        // example, major 3 with one existing dmon adds two, each with its "mon" and four part
        // elements.
        while (static_cast<int>(questions.size()) < major) {
            if (++added > kMaxAddedQuestions)
                return false;
            questions.push_back(print.insertBefore(document.createElement(u"dmon"), stylesheet));
            AppendQuestionParts(document, AppendNamed(document, questions.back(), u"mon"));
        }
        if (sub == 0)
            continue;
        // Safe to index here: the loop above made questions hold at least major entries.
        XmlNode question = questions[static_cast<size_t>(major - 1)];
        const auto [counted, first] = subQuestions.try_emplace(major, 0);
        if (first)
            counted->second = static_cast<int>(NamedChildren(question, u"smon").size());
        for (; counted->second < sub; ++counted->second) {
            if (++added > kMaxAddedQuestions)
                return false;
            AppendQuestionParts(document, AppendNamed(document, question, u"smon"));
        }
    }
    return true;
}

// The data part: "kim", then "gai" and "dmon" in the order of the parts.
bool BuildDataPart(CEditPrint* root, XmlDocument& document, XmlNode stylesheet, bool nameField)
{
    XmlNode print = document.documentElement();
    // Inserting before the stylesheet each time keeps creation order, so "kim" comes first and the
    // rest follow in reference order.
    if (nameField)
        print.insertBefore(document.createElement(u"kim"), stylesheet);
    CFoFlow* references = root->GetPartReferences();
    const QuestionPartIndex parts(root);
    // Only the first question-text entry (sub 0) of each major number creates a dmon. It gets one
    // smon per sub-question the index counts, and later entries for that major are not duplicated.
    std::set<int> questions;
    for (int i = 0; i < references->GetChildCount(); ++i) {
        const auto* entry = NodeAs<const CXslApplyTemplates>(references->GetChildAt(i));
        if (entry == nullptr)
            continue;
        const int major = entry->m_applyReserved[1];
        const int sub = entry->m_applyReserved[2];
        const int partKind = entry->m_applyReserved[3];
        if (partKind == kTextBoxPartKind) {
            print.insertBefore(document.createElement(u"gai"), stylesheet);
        } else if (partKind == PART_QUESTION && sub == 0 && questions.insert(major).second) {
            XmlNode question = print.insertBefore(document.createElement(u"dmon"), stylesheet);
            AppendQuestionParts(document, AppendNamed(document, question, u"mon"));
            const int subCount = parts.SubQuestionCount(major);
            for (int s = 1; s <= subCount; ++s)
                AppendQuestionParts(document, AppendNamed(document, question, u"smon"));
        } else if (partKind < PART_QUESTION || partKind > PART_EXPLANATION) {
            return false;
        }
    }
    // Parts whose question had no question-text entry get their elements here, before any path is
    // resolved.
    if (!AddQuestionsWithoutText(document, print, stylesheet, references))
        return false;
    // The document element's children are all there now.
    const CDataPathFinder finder(document);
    // Each numbered path ("dai[2]") is made to exist; text boxes have no path under dmon.
    for (int i = 0; i < references->GetChildCount(); ++i) {
        const auto* entry = NodeAs<const CXslApplyTemplates>(references->GetChildAt(i));
        if (entry != nullptr && entry->m_applyReserved[3] != kTextBoxPartKind &&
            !AddRepeatedPartElement(document, finder, entry->m_select))
            return false;
    }
    return true;
}

bool FillPageSequence(CEditPrint* root, XmlDocument& document, bool nameField)
{
    XmlNode master = document.selectSingleNode(u"//fo:page-sequence-master");
    if (!master)
        return false;
    // One reference per page. Flagged pages use the KimeiBodyPage master and every other page uses
    // BodyPage.
    const int pages = root->Pagination().PageCount();
    for (int page = 1; page <= pages; ++page) {
        XmlNode reference = AppendNamed(document, master, u"fo:single-page-master-reference");
        reference.setAttribute(u"master-reference", root->IsPageFlagged(page) ? u"KimeiBodyPage" : u"BodyPage");
    }
    if (nameField) {
        XmlNode content = document.selectSingleNode(u"//fo:static-content");
        if (!content)
            return false;
        // Pulls in the "/print/kim" data that WriteTemplates gives its own template.
        AppendNamed(document, content, u"xsl:apply-templates").setAttribute(u"select", u"/print/kim");
    }
    XmlNode flow = document.selectSingleNode(u"//fo:flow");
    if (!flow)
        return false;
    CFoFlow* references = root->GetPartReferences();
    int answerPages = 0;
    // Apply-templates entries keep their select path. Block containers become answer pages with
    // ids "kaipage001" plus a running number, e.g. the second is "kaipage0012". Any other entry
    // kind fails the write.
    for (int i = 0; i < references->GetChildCount(); ++i) {
        CQNXMLNode* entry = references->GetChildAt(i);
        if (const auto* apply = NodeAs<const CXslApplyTemplates>(entry)) {
            AppendNamed(document, flow, u"xsl:apply-templates").setAttribute(u"select", apply->m_select.View());
        } else if (entry->m_typeCode == XEC_FO_BLOCK_CONTAINER) {
            XmlNode page = AppendNamed(document, flow, u"fo:block-container");
            CStringW id;
            id.Format(u"kaipage001%d", ++answerPages);
            page.setAttribute(u"id", id.View());
            page.setAttribute(u"break-after", u"page");
        } else {
            return false;
        }
    }
    return true;
}

bool WriteTemplates(CEditPrint* root, XmlDocument& document, XmlNode stylesheet, CQNXMLNode* flow, CQNXMLNode* nameField,
                    bool hasNameField)
{
    CTemplateEmitter emitter(document, root->m_vertical != 0);
    // Built only after the data part exists, so every part's select path can resolve here.
    const CDataPathFinder finder(document);
    if (hasNameField) {
        XmlNode xslTemplate = AppendNamed(document, stylesheet, u"xsl:template");
        xslTemplate.setAttribute(u"match", u"/print/kim");
        XmlNode body = AppendNamed(document, xslTemplate, u"fo:block-container");
        XmlNode kim = finder.Find(u"/print/kim");
        // Having a name-field layer without a block-container template to emit, or without its
        // "kim" data, fails the write rather than dropping the name field.
        if (!kim || nameField == nullptr || nameField->m_typeCode != XEC_FO_BLOCK_CONTAINER)
            return false;
        XML_BUILD_CONTEXT context;
        emitter.WritePrintBlockContainer(nameField, kim, body, CStringW(), &context);
    }
    if (root->GetChildCount() == 0)
        return false;
    CFoFlow* references = root->GetPartReferences();
    XML_BUILD_CONTEXT context;
    // Root children, part references and flow children are paired by index, and the loop stops at
    // the shorter of the first two. Answer-page children get no template, because their flow entry
    // is a block container.
    for (int i = 0; i < root->GetChildCount() && i < references->GetChildCount(); ++i) {
        if (root->GetChildAt(i)->m_typeCode == EditKind::Code(EditKind::kKaiPage))
            continue;
        const auto* apply = NodeAs<const CXslApplyTemplates>(references->GetChildAt(i));
        if (apply == nullptr)
            return false;
        XmlNode xslTemplate = AppendNamed(document, stylesheet, u"xsl:template");
        xslTemplate.setAttribute(u"match", apply->m_select.View());
        XmlNode body = AppendNamed(document, xslTemplate, u"fo:block-container");
        XmlNode data = finder.Find(apply->m_select.View());
        CQNXMLNode* part = flow->GetChildAt(i);
        if (!data || part == nullptr || part->m_typeCode != XEC_FO_BLOCK_CONTAINER)
            return false;
        // Every template numbers its content from 1; text boxes and answer pages count on.
        XML_BUILD_CONTEXT partContext;
        // Only the text-box and answer-page counters carry over. The template's other numbering
        // starts fresh, and the updated context passes the running counts to the next part.
        partContext.counters[kCountGai] = context.counters[kCountGai];
        partContext.counters[kCountKaiPage] = context.counters[kCountKaiPage];
        emitter.WritePrintBlockContainer(part, data, body, CStringW(), &partContext);
        context = partContext;
        // The part is in the document: its elements go, and the next parts' nodes take their room.
        part->DeleteAllChildren();
    }
    return true;
}

// The names the placeholder pictures and objects under node keep.
void CollectPlaceholderNames(CEditNode* node, std::set<std::string>& names)
{
    // Walks the whole edit subtree, checking each node both as a picture and as an embedded
    // object.
    if (node == nullptr)
        return;
    if (const auto* picture = NodeAs<const CEditGraphic>(node); picture != nullptr && picture->IsPlaceholder())
        names.insert(picture->GetReference());
    if (const auto* object = NodeAs<const CEditObject>(node); object != nullptr && object->IsPlaceholder())
        names.insert(object->GetReference());
    for (int i = 0; i < node->GetChildCount(); ++i)
        CollectPlaceholderNames(node->GetEditChild(i), names);
}

}  // namespace

bool WritePrintXml(CEditPrint* root, CQNXMLNode* flow, const std::string& path, CQNXMLNode* nameField,
                   std::error_code* temporaryError)
{
    // Both the root and the converted flow are needed. nameField is checked only when the paper
    // has a name field.
    if (root == nullptr || flow == nullptr)
        return false;
    try {
        XmlDocument document;
        if (!LoadSkeleton(document, root->m_vertical != 0))
            return false;
        document.setProperty(u"SelectionLanguage", u"XPath");
        document.setProperty(u"SelectionNamespaces", kNamespaces);
        if (XmlNode id = document.selectSingleNode(u"//SearchProgID"))
            id.setText(root->m_searchProgId.View());
        if (XmlNode info = document.selectSingleNode(u"//SearchInfo"))
            info.setText(root->m_searchInfo.View());
        if (!FillMondaiIds(root, document))
            return false;
        FillGeometry(root, document);

        // Gives BuildPartPaths a list to fill when the paper has none. A paper that yields no part
        // references is not written.
        if (root->GetPartReferences() == nullptr)
            root->SetPartReferences(std::make_unique<CFoFlow>());
        if (!root->BuildPartPaths() || root->GetPartReferences()->GetChildCount() == 0)
            return false;
        // Zero means no layout mode: the attribute is left out, and the reader then reads 0.
        if (root->m_partLayoutMode != 0) {
            CStringW mode;
            mode.Format(u"%d", root->m_partLayoutMode);
            document.documentElement().setAttribute(u"field-sequence", mode.View());
        }
        XmlNode stylesheet = document.selectSingleNode(u"//xsl:stylesheet");
        if (!stylesheet)
            return false;
        // Decided by the layer's content, the same test ConvertPaper uses to convert the
        // name-field template.
        const bool hasNameField = root->GetNameFieldLayer()->GetChildCount() > 0;
        if (!BuildDataPart(root, document, stylesheet, hasNameField) || !FillPageSequence(root, document, hasNameField) ||
            !WriteTemplates(root, document, stylesheet, flow, nameField, hasNameField))
            return false;
        // Without an error out-parameter, the document is saved in place. Otherwise it is saved by
        // saveTemporary and its system error is handed back, so success is the absence of an
        // error.
        if (temporaryError == nullptr)
            return document.save(path, XmlEncoding::Utf16);
        *temporaryError = document.saveTemporary(path, XmlEncoding::Utf16);
        return !*temporaryError;
    } catch (...) {
        return false;
    }
}

namespace {

// The paper's name-field template and body as XSL-FO trees, its side files written on the way
// as sideFiles says.
struct CONVERTED_PAPER {
    // Both trees start as empty containers, so BuildXmlTree always has a target. The name-field
    // tree stays empty when the paper has no name field.
    std::unique_ptr<CFoBlockContainer> nameField = std::make_unique<CFoBlockContainer>();
    std::unique_ptr<CFoFlow> flow = std::make_unique<CFoFlow>();
};

// A node the print file has no place for would be dropped: the write fails and names it, before
// anything is written.
bool RefusesNodeWithoutPlace(CEditPrint* root, const std::string& path)
{
    // True means the save is refused and the teacher has already been told which node has no
    // place.
    const CEditNode* misplaced = FindNodeWithoutPlace(root);
    if (misplaced == nullptr)
        return false;
    ShowPrintFileMessage(CStringW(u"印刷ファイルを保存できませんでした: ") + CStringW(Utf8ToUtf16(path)) +
                         CStringW(u"\n\n") + CStringW(DescribeNodeWithoutPlace(*misplaced)));
    return true;
}

// Converts root for a print file at path, which the root takes as its own, its side-file
// numbering started again.
void ConvertPaper(CEditPrint* root, const std::string& path, SIDE_FILE_COUNTERS& sideFiles, CONVERTED_PAPER& converted)
{
    // The path is set first so the side files are numbered for it. Placeholder names are gathered
    // from the body and the name-field template before conversion, and one context is shared so
    // side-file numbering continues from the name field into the body.
    root->SetPathName(path.c_str());
    root->ClearSideFiles();
    sideFiles.root = root;
    CollectPlaceholderNames(root, sideFiles.keptReferences);
    CollectPlaceholderNames(root->GetNameFieldTemplate(), sideFiles.keptReferences);
    XML_BUILD_CONTEXT context;
    context.sideFiles = &sideFiles;
    CEditNode* nameFieldTemplate = root->GetNameFieldTemplate();
    if (nameFieldTemplate != nullptr && root->GetNameFieldLayer()->GetChildCount() > 0)
        BuildXmlTree(nameFieldTemplate, converted.nameField.get(), &context);
    BuildXmlTree(root, converted.flow.get(), &context);
}

}  // namespace

bool SavePrintFile(CEditPrint* root, const std::string& path, PAPER_SAVE_STAMPS* stamps)
{
    if (root == nullptr)
        return false;
    // Covers the whole save, including the failure messages after the try block.
    const TreeBuildingHeapScope heap;
    try {
        if (RefusesNodeWithoutPlace(root, path))
            return false;
        // The side files and the print file are written under temporary names first and put in
        // place together, so a save that fails leaves every earlier file as it was, and one a
        // crash cuts short is completed when the paper is next opened or saved.
        FileReplacementGroup group(path, stamps);
        // When the group refuses the save, that refusal is reported and nothing is written.
        if (ReportSaveRefusal(group))
            return false;
        SIDE_FILE_COUNTERS sideFiles;
        sideFiles.group = &group;
        CONVERTED_PAPER converted;
        ConvertPaper(root, path, sideFiles, converted);
        // A side file that could not be written stops the save before the print file is staged;
        // the group reports the cause.
        if (sideFiles.failed) {
            ReportSaveFailure(group);
            return false;
        }
        std::error_code error;
        // An empty staged name means staging failed; that case falls to the group's failure report
        // below.
        const std::string staged = group.Stage(path, error);
        if (!staged.empty() && WritePrintXml(root, converted.flow.get(), staged, converted.nameField.get())) {
            std::string failedTarget;
            // Places every staged file together. failedTarget names the one that could not be put
            // in place.
            const std::error_code commitError = group.Commit(&failedTarget);
            if (!commitError) {
                // Taken while the group still holds the paper, so no other save is among them.
                if (stamps != nullptr)
                    stamps->saved = group.SavedStamps();
                return true;
            }
            // When the group has reported the cause, no further message is shown. A failed side
            // file is named as an image failure, while a failed print file falls through to the
            // general message.
            if (ReportSaveFailure(group))
                return false;
            if (failedTarget != path) {
                ShowPrintFileMessage(CStringW(u"イメージの保存に失敗しました。\n\n") + CStringW(Utf8ToUtf16(failedTarget)));
                return false;
            }
        } else if (ReportSaveFailure(group)) {
            return false;
        }
    } catch (const std::exception&) {
        // A paper converted only in part is never written: the file on disk stays as it was.
    }
    // Reached for failures the group did not report and for exceptions derived from
    // std::exception.
    ShowPrintFileMessage(CStringW(u"印刷ファイルを保存できませんでした: ") + CStringW(Utf8ToUtf16(path)));
    return false;
}

bool WriteTemporaryPrintFile(CEditPrint* root, const std::string& path, std::error_code& writeError)
{
    // Cleared first, so after a false return a set error always carries the system's reason for a
    // write that failed.
    writeError.clear();
    if (root == nullptr)
        return false;
    const TreeBuildingHeapScope heap;
    try {
        if (RefusesNodeWithoutPlace(root, path))
            return false;
        SIDE_FILE_COUNTERS sideFiles;
        // Side files are written as temporary ones with no replacement group. Their failure is
        // returned through writeError without a message.
        sideFiles.temporary = true;
        CONVERTED_PAPER converted;
        ConvertPaper(root, path, sideFiles, converted);
        if (sideFiles.failed) {
            writeError = sideFiles.writeError;
            return false;
        }
        // Passing writeError makes WritePrintXml use saveTemporary and report the system error
        // instead of showing one.
        if (WritePrintXml(root, converted.flow.get(), path, converted.nameField.get(), &writeError))
            return true;
        // A write error is left for the caller to show; only other failures get the general
        // message below.
        if (writeError)
            return false;
    } catch (const std::exception&) {
        // A paper converted only in part is never handed on.
    }
    ShowPrintFileMessage(CStringW(u"印刷ファイルを保存できませんでした: ") + CStringW(Utf8ToUtf16(path)));
    return false;
}
