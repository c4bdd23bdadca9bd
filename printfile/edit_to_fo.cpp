#include "printfile/edit_to_fo.h"

#include "base/element_classes.h"
#include "base/element_vocabulary.h"
#include "math/mathml_export.h"
#include "nodes/edit_char.h"
#include "nodes/edit_object.h"
#include "nodes/edit_table.h"
#include "nodes/floating_frame.h"
#include "nodes/in_text_answer.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/labelled_underline.h"
#include "nodes/picture_node.h"
#include "platform/embedding.h"
#include "platform/file_identity.h"
#include "platform/image_files.h"
#include "platform/memory_file.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "nodes/ruby.h"
#include "printfile/print_messages.h"
#include "printfile/template_emitters.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "nodes/question_numbers.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A side file that could not be written fails the save and is named, unless the whole save was
// refused or failed for a cause the user can act on (a full disk, a name too long, a folder it may
// not write), which the save reports once.
// A temporary side file that could not be written is told by its writer's caller, which names
// the folder it could not write.
void FailSideFile(SIDE_FILE_COUNTERS& counters, const char16_t* text, const std::string& path)
{
    counters.failed = true;
    if (counters.temporary && counters.writeError)
        return;
    if (counters.group == nullptr || (counters.group->Refusal() == SaveRefusal::kNone &&
                                      CauseOfSaveFailure(counters.group->FirstFailure()) == SaveFailureCause::kOther))
        ShowPrintFileMessage(CStringW(text) + CStringW(Utf8ToUtf16(path)));
}

// Writes a side file's bytes under path: staged in the save's group, straight for a temporary
// print file, else replacing the file there.
bool WriteSideFile(SIDE_FILE_COUNTERS& counters, const std::string& path, std::span<const uint8_t> bytes)
{
    if (counters.temporary) {
        const std::error_code error =
            WriteTemporaryFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (error && !counters.writeError)
            counters.writeError = error;
        return !error;
    }
    std::error_code error;
    const std::string written = counters.group != nullptr ? counters.group->Stage(path, error) : path;
    return !written.empty() && WriteWholeFileReplacing(written.c_str(), bytes);
}

template <class T>
T* Append(CQNXMLNode* parent, std::unique_ptr<T> element)
{
    if (parent->AppendChild(element.get()) < 0)
        return nullptr;
    return element.release();
}

bool IsContainerKind(const CEditNode* node)
{
    static constexpr uint32_t kKinds[] = {
        EditKind::kMathSentence,
        EditKind::kSentence, EditKind::kKimeiran, EditKind::kGai,   EditKind::kFloat,
        EditKind::kCell,     EditKind::kRubyText, EditKind::kRubyBase, EditKind::kKasen,
        EditKind::kCyukai,   EditKind::kKunten,   EditKind::kOkurigana,
    };
    for (const uint32_t kind : kKinds)
        if (node->IsKind(kind))
            return true;
    return false;
}

// Gives a conversion that came without a save's side-file numbering one of its own for as long
// as it runs, so that its side files still never share a name.
class OwnSideFileNumbering {
public:
    explicit OwnSideFileNumbering(XML_BUILD_CONTEXT* context)
        : m_context(context != nullptr && context->sideFiles == nullptr ? context : nullptr)
    {
        if (m_context != nullptr)
            m_context->sideFiles = &m_own;
    }
    ~OwnSideFileNumbering()
    {
        if (m_context != nullptr)
            m_context->sideFiles = nullptr;
    }
    OwnSideFileNumbering(const OwnSideFileNumbering&) = delete;
    OwnSideFileNumbering& operator=(const OwnSideFileNumbering&) = delete;

private:
    XML_BUILD_CONTEXT* m_context;
    SIDE_FILE_COUNTERS m_own;
};

// The lines of a container: blocks closed by line breaks, runs of one format as inlines.
class CContainerConverter {
public:
    CContainerConverter(CEditNode* container, CQNXMLNode* output, XML_BUILD_CONTEXT* context, FoTreeVariant variant)
        : m_container(container), m_output(output), m_context(context), m_variant(variant)
    {
    }

    void Convert()
    {
        for (int i = 0; i < m_container->GetChildCount(); ++i) {
            CEditNode* child = m_container->GetEditChild(i);
            // A hole in the child array ends this container; the lines before it stay.
            if (child == nullptr)
                return;
            // A points label with no value to write leaves no trace, so that the runs around it
            // are written as the paper read back without it writes them.
            if (const auto* points = NodeAs<CEditHaiten>(child); points != nullptr && !IsPointsLabelWritten(points->m_info))
                continue;
            if (IsFloatingFrame(child)) {
                auto* frame = Append(m_output, std::make_unique<CFoFloat>());
                if (auto* floating = NodeAs<CEditFloat>(child))
                    floating->CopyStyleToElement(frame);
                BuildXmlTree(child, frame, m_context, m_variant);
                continue;
            }
            if (m_newBlock) {
                m_block = Append(m_output, std::make_unique<CFoBlock>());
                m_newBlock = false;
            }
            if (!IsCharacter(child)) {
                CloseRun();
                ConvertObject(child);
            } else {
                VisitCharacter(child);
            }
        }
        // Characters after the last line break are kept as the container's last line.
        CloseRun();
    }

private:
    void VisitCharacter(CEditNode* child)
    {
        if (IsLineBreak(child)) {
            auto inlineElement = std::make_unique<CFoInline>();
            if (m_runFirst != nullptr) {
                inlineElement->SetText(m_runText);
                m_runFirst->CopyStyleToElement(inlineElement.get());
            } else {
                child->CopyStyleToElement(inlineElement.get());
            }
            if (child->IsKind(EditKind::kCR))
                if (auto* lineBreak = NodeAs<CEditCR>(child))
                    lineBreak->CopyStyleToElement(m_block);
            Append(m_block, std::move(inlineElement));
            m_runFirst = nullptr;
            m_runText = CStringW();
            m_newBlock = true;
        } else if (m_runFirst == nullptr) {
            m_runFirst = child;
            m_runText = child->GetText();
        } else if (child->SameFormat(m_runFirst)) {
            m_runText += child->GetText();
        } else {
            CloseRun();
            m_runFirst = child;
            m_runText = child->GetText();
        }
    }

    void CloseRun()
    {
        if (m_runFirst == nullptr)
            return;
        auto inlineElement = std::make_unique<CFoInline>();
        inlineElement->SetText(m_runText);
        m_runFirst->CopyStyleToElement(inlineElement.get());
        Append(m_block, std::move(inlineElement));
        m_runFirst = nullptr;
        m_runText = CStringW();
    }

    void ConvertObject(CEditNode* child)
    {
        if (IsFormulaNode(child)) {
            auto math = std::make_unique<CMathMLMath>();
            if (child->m_class == XCC_CYUKAI)
                math->m_class = XCC_CYUKAI;
            ExportMathRun(child, 0, math.get());
            AppendInstream(std::move(math));
            return;
        }
        switch (static_cast<uint32_t>(child->GetKind())) {
        case EditKind::kCyukai:
        case EditKind::kKasen: {
            auto container = std::make_unique<CFoInlineContainer>();
            container->m_idClass = child->IsKind(EditKind::kCyukai) ? XCC_CYUKAI : XCC_KASEN;
            auto* output = Append(m_block, std::move(container));
            BuildXmlTree(child, output, m_context, m_variant);
            break;
        }
        case EditKind::kKan:
            if (auto* kan = NodeAs<CEditKan>(child)) {
                auto* output = Append(m_block, std::make_unique<CFoInlineContainer>());
                BuildXmlKanbun(kan, output, m_context, m_variant);
            }
            break;
        case EditKind::kRuby:
            if (auto* ruby = NodeAs<CEditRuby>(child)) {
                auto* output = Append(m_block, std::make_unique<CFoInlineContainer>());
                BuildXmlRuby(ruby, output, m_context, m_variant);
            }
            break;
        case EditKind::kTable:
            if (auto* table = NodeAs<CEditTable>(child)) {
                auto* holder = Append(m_block, std::make_unique<CFoInlineContainer>());
                auto* output = Append(holder, std::make_unique<CFoTableAndCaption>());
                BuildXmlTable(table, output, m_context, m_variant);
            }
            break;
        default:
            // A formula object has no side files and no question furniture: the rest stays out.
            if (m_variant != FoTreeVariant::FormulaObject)
                ConvertPaperObject(child);
            break;
        }
    }

    // Pictures, embedded objects, question numbers and points of a paper.
    void ConvertPaperObject(CEditNode* child)
    {
        switch (static_cast<uint32_t>(child->GetKind())) {
        case EditKind::kGraphic:
            if (auto* picture = NodeAs<CEditGraphic>(child))
                ConvertPicture(picture);
            break;
        case EditKind::kObject:
            if (auto* object = NodeAs<CEditObject>(child))
                ConvertEmbeddedObject(object);
            break;
        case EditKind::kDmonno:
            if (auto* label = NodeAs<CEditDmonno>(child)) {
                auto number = std::make_unique<CMondaiDno>();
                number->m_numberingStyle = label->GetStyle();
                AppendInstream(std::move(number));
            }
            break;
        case EditKind::kMonno:
            if (auto* sub = NodeAs<CEditMonno>(child)) {
                auto number = std::make_unique<CMondaiNo>();
                number->m_numberingStyle = sub->GetStyle();
                AppendInstream(std::move(number));
            }
            break;
        case EditKind::kHaiten: {
            auto* points = NodeAs<CEditHaiten>(child);
            if (points != nullptr && IsPointsLabelWritten(points->m_info)) {
                auto hai = std::make_unique<CMondaiHai>();
                static_cast<HAITEN_INFO&>(*hai).Copy(points->m_info);
                AppendInstream(std::move(hai));
            }
            break;
        }
        default:
            break;
        }
    }

    // The paper a side file of node is written beside: node's root, or the paper being saved for
    // a node outside its tree (the name-field template).
    CEditPrint* PaperOf(CEditNode* node) const
    {
        auto* root = NodeAs<CEditPrint>(node->GetRoot());
        return root != nullptr ? root : m_context->sideFiles->root;
    }

    // The name a placeholder is written under. A placeholder whose file the paper's open found
    // but could not read writes that file's bytes again, so that no save drops them: under the
    // name it keeps where that is a side file's name of the paper being saved, else (a Save As
    // under another name) under a numbered name of that paper, so that it never replaces another
    // paper's file. The file itself, where the open found it, is left as it is.
    std::string WriteUnreadSideFile(CEditNode* node, const std::string& reference, int& counter,
                                    const char16_t* failure)
    {
        SIDE_FILE_COUNTERS& counters = *m_context->sideFiles;
        CEditPrint* root = PaperOf(node);
        // Only a save or a temporary print file writes them; a conversion of some nodes keeps the
        // name alone.
        if (root == nullptr || (counters.group == nullptr && !counters.temporary))
            return reference;
        const auto kept = root->m_unreadSideFiles.find(reference);
        if (kept == root->m_unreadSideFiles.end())
            return reference;
        std::string name = reference;
        if (!IsSideFileNameOf(reference, root->m_fileName + root->m_extension)) {
            const size_t point = reference.rfind('.');
            const std::string extension = point == std::string::npos ? std::string("bin") : reference.substr(point + 1);
            do {
                char number[24];  // room for any int
                std::snprintf(number, sizeof number, "-%02d.", ++counter);
                name = root->m_fileName + number + extension;
            } while (counters.keptReferences.count(name) != 0);
        }
        const std::string path = root->m_drive + root->m_directory + name;
        namespace fs = std::filesystem;
        const fs::path readFrom(kept->second.readFrom);
        const auto folderOf = [](const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); };
        std::error_code error;
        if (name == readFrom.filename().string() && fs::exists(fs::symlink_status(path, error)) &&
            IsSameFile(folderOf(path).string(), folderOf(readFrom).string()))
            return name;
        if (WriteSideFile(counters, path, kept->second.bytes))
            root->AddSideFile(path.c_str());
        else
            FailSideFile(counters, failure, path);
        return name;
    }

    // The picture goes beside the print file as a numbered side file; the element names it. A
    // placeholder keeps the name it was read with; no numbered name takes a name that a
    // placeholder keeps.
    void ConvertPicture(CEditGraphic* picture)
    {
        auto* graphic = Append(m_block, std::make_unique<CFoExternalGraphic>());
        graphic->m_areaWidth = picture->m_width;
        graphic->m_areaHeight = picture->m_height;
        SIDE_FILE_COUNTERS& counters = *m_context->sideFiles;
        if (picture->IsPlaceholder()) {
            graphic->m_src = WriteUnreadSideFile(picture, picture->GetReference(), counters.pictures,
                                                 u"イメージの保存に失敗しました。\n\n");
            return;
        }
        CEditPrint* root = PaperOf(picture);
        std::string extension;
        picture->GetFileExtension(extension);
        std::string name;
        do {
            char number[16];
            std::snprintf(number, sizeof number, "-%02d.", ++counters.pictures);
            name = (root != nullptr ? root->m_fileName : std::string()) + number + extension;
        } while (counters.keptReferences.count(name) != 0);
        const std::string path = root != nullptr ? root->m_drive + root->m_directory + name : name;
        std::vector<uint8_t> encoded;
        const std::span<const uint8_t> bytes = root != nullptr ? picture->FileBytes(encoded) : std::span<const uint8_t>();
        if (!bytes.empty() && WriteSideFile(counters, path, bytes))
            root->AddSideFile(path.c_str());
        else
            FailSideFile(counters, u"イメージの保存に失敗しました。\n\n", path);
        graphic->m_src = name;
    }

    // The object goes beside the print file as a numbered ".bin" side file, which its item
    // writes (an object from another system as it came); the element names it. A placeholder
    // keeps the name it was read with; no numbered name takes a name that a placeholder keeps.
    void ConvertEmbeddedObject(CEditObject* node)
    {
        COleClientItem* item = node->GetClientItem();
        if (item == nullptr && !node->IsPlaceholder())
            return;
        auto element = std::make_unique<CMondaiObject>();
        element->m_width = node->m_width;
        element->m_height = node->m_height;
        SIDE_FILE_COUNTERS& counters = *m_context->sideFiles;
        if (node->IsPlaceholder()) {
            element->m_dataPath = WriteUnreadSideFile(node, node->GetReference(), counters.objects,
                                                      u"オブジェクトの保存に失敗しました。\n\n");
            AppendInstream(std::move(element));
            return;
        }
        CEditPrint* root = PaperOf(node);
        std::string name;
        do {
            char number[24];  // room for any int
            std::snprintf(number, sizeof number, "-%02d.bin", ++counters.objects);
            name = (root != nullptr ? root->m_fileName : std::string()) + number;
        } while (counters.keptReferences.count(name) != 0);
        const std::string path = root != nullptr ? root->m_drive + root->m_directory + name : name;
        element->m_dataPath = name;
        std::vector<uint8_t> bytes;
        try {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            item->WriteSideFile(ar);
            ar.Close();
            bytes = file.Detach();
        } catch (const CArchiveException&) {
            bytes.clear();
        }
        if (root != nullptr && !bytes.empty() && WriteSideFile(counters, path, bytes))
            root->AddSideFile(path.c_str());
        else
            FailSideFile(counters, u"オブジェクトの保存に失敗しました。\n\n", path);
        AppendInstream(std::move(element));
    }

    void AppendInstream(std::unique_ptr<CQNXMLNode> content)
    {
        auto* object = Append(m_block, std::make_unique<CFoInstreamForeignObject>());
        if (object != nullptr)
            Append(object, std::move(content));
    }

    CEditNode* m_container;
    CQNXMLNode* m_output;
    XML_BUILD_CONTEXT* m_context;
    FoTreeVariant m_variant;
    CQNXMLNode* m_block = nullptr;
    bool m_newBlock = true;
    CEditNode* m_runFirst = nullptr;
    CStringW m_runText;
};

// The text of a kanbun sub-box before its line break, with the style of its first child.
void FillKanbunInline(CEditNode* box, CFoInline* run)
{
    if (box == nullptr)
        return;
    CStringW text;
    for (int i = 0; i < box->GetChildCount(); ++i) {
        CEditNode* child = box->GetEditChild(i);
        if (i == 0)
            child->CopyStyleToElement(run);
        if (IsLineBreak(child))
            break;
        text += child->GetText();
    }
    run->SetText(text);
}

std::unique_ptr<CFoBlockContainer> PartContainer(CEditPrint* root, CEditSentence* part)
{
    auto container = std::make_unique<CFoBlockContainer>();
    part->CopyStyleToElement(container.get());
    auto properties = std::make_unique<CFoInitialPropertySet>();
    properties->m_lineSpacing = root->m_lineSpacing;
    properties->m_letterSpacing = root->CharacterRecord().m_letterSpacing;
    Append(container.get(), std::move(properties));
    return container;
}

}  // namespace

void BuildXmlTree(CEditNode* node, CQNXMLNode* parent, XML_BUILD_CONTEXT* context, FoTreeVariant variant)
{
    if (node == nullptr || parent == nullptr)
        return;
    if (auto* root = NodeAs<CEditPrint>(node)) {
        if (variant == FoTreeVariant::PrintFile)
            BuildXmlPrint(root, parent, context);
        return;
    }
    if (!IsContainerKind(node) || node->GetChildCount() == 0)
        return;
    const OwnSideFileNumbering numbering(context);
    CContainerConverter(node, parent, context, variant).Convert();
}

CEditNode* FindNodeWithoutPlace(CEditPrint* root)
{
    if (root == nullptr)
        return nullptr;
    std::vector<CEditNode*> containers{root};
    while (!containers.empty()) {
        CEditNode* container = containers.back();
        containers.pop_back();
        const auto* table = container->IsKind(EditKind::kTable) ? NodeAs<CEditTable>(container) : nullptr;
        for (int i = 0; i < container->GetChildCount(); ++i) {
            CEditNode* child = container->GetEditChild(i);
            if (child == nullptr)
                continue;
            if ((container == root && child->HasKindFlags(EditKind::kCharacter)) ||
                (table != nullptr && !child->IsKind(EditKind::kCell)))
                return child;
            containers.push_back(child);
        }
        if (table != nullptr && table->GetChildCount() != static_cast<int64_t>(table->GetRows()) * table->GetColumns())
            return container;
    }
    return nullptr;
}

std::u16string DescribeNodeWithoutPlace(const CEditNode& node)
{
    CStringW text;
    node.GetSubtreeText(text);
    char kind[16];
    std::snprintf(kind, sizeof kind, "0x%08X", static_cast<unsigned>(node.GetKind()));
    const std::u16string kindText = u"（種類 " + Utf8ToUtf16(kind) + u"）";
    const CEditNode* parent = node.GetEditParent();
    if (node.IsKind(EditKind::kTable))
        return u"表の行と列の数がセルの数と合わないため、表" + kindText + u"を保存できません。";
    std::u16string where = parent != nullptr && parent->IsKind(EditKind::kTable) ? u"表のセルの外にある" : u"問題の外にある";
    std::u16string what = node.HasKindFlags(EditKind::kCharacter) ? u"文字" : u"要素";
    if (!text.IsEmpty())
        what += u"「" + std::u16string(text.View()) + u"」";
    return where + what + kindText + u"を保存できません。";
}

void BuildXmlTable(CEditTable* table, CQNXMLNode* parent, XML_BUILD_CONTEXT* context, FoTreeVariant variant)
{
    const OwnSideFileNumbering numbering(context);
    auto* foTable = Append(parent, std::make_unique<CFoTable>());
    auto* body = Append(foTable, std::make_unique<CFoTableBody>());
    for (int r = 0; r < table->m_rows; ++r) {
        auto* row = Append(body, std::make_unique<CFoTableRow>());
        for (int c = 0; c < table->m_columns; ++c) {
            CEditNode* cell = table->GetEditChild(r * table->m_columns + c);
            if (cell == nullptr)
                return;
            auto* output = Append(row, std::make_unique<CFoTableCell>());
            output->m_borderStyle = table->BorderRecord().m_borderStyle;
            output->m_borderWidth = table->BorderRecord().m_borderWidth;
            BuildXmlTree(cell, output, context, variant);
        }
    }
}

void BuildXmlKanbun(CEditKan* kan, CQNXMLNode* container, XML_BUILD_CONTEXT* context, FoTreeVariant variant)
{
    const OwnSideFileNumbering numbering(context);
    CopyFrameAndNumberingToElement(kan, container);
    const bool withHyphen = kan->GetHyphenMode() != KanbunMode::kWithoutHyphen;
    container->m_idClass = withHyphen ? XCC_KANB : XCC_KANA;
    auto* right = Append(container, std::make_unique<CFoBlock>());
    BuildXmlTree(kan->GetRightKanaBox(), right, context, variant);
    auto* middle = Append(container, std::make_unique<CFoBlock>());
    const auto run = [middle](CEditNode* box) {
        auto* element = Append(middle, std::make_unique<CFoInline>());
        FillKanbunInline(box, element);
        return element;
    };
    run(kan->GetLeadBracketBox());
    run(kan->GetBaseBox());
    if (!withHyphen) {
        run(kan->GetPunctuationBox())->m_scriptPosition = ScriptPosition::kSuperscript;
    } else {
        auto* anchor = Append(middle, std::make_unique<CFoInline>());
        anchor->SetText(kan->GetHyphenAnchor().GetText());
        kan->GetHyphenAnchor().CopyStyleToElement(anchor);
        anchor->m_scriptPosition = ScriptPosition::kSuperscript;
    }
    CEditNode* marks = kan->GetReturnMarkBox();
    CFoInline* returnMarks = run(marks);
    returnMarks->m_scriptPosition = ScriptPosition::kSubscript;
    returnMarks->m_letterSpacing = marks != nullptr ? -marks->m_width : 0;
    if (!withHyphen)
        run(kan->GetTrailBracketBox());
    auto* left = Append(container, std::make_unique<CFoBlock>());
    BuildXmlTree(kan->GetLeftKanaBox(), left, context, variant);
}

void BuildXmlRuby(CEditRuby* ruby, CQNXMLNode* container, XML_BUILD_CONTEXT* context, FoTreeVariant variant)
{
    const OwnSideFileNumbering numbering(context);
    ruby->CopyStyleToElement(container);
    container->m_idClass = XCC_RUBY;
    BuildXmlTree(ruby->GetEditChild(CEditRuby::kReadingIndex), container, context, variant);
    BuildXmlTree(ruby->GetEditChild(CEditRuby::kBaseIndex), container, context, variant);
}

void BuildXmlPrint(CEditPrint* root, CQNXMLNode* parent, XML_BUILD_CONTEXT* context)
{
    XML_BUILD_CONTEXT none;
    if (context == nullptr)
        context = &none;
    const OwnSideFileNumbering numbering(context);
    for (int i = 0; i < root->GetChildCount(); ++i) {
        CEditNode* child = root->GetEditChild(i);
        if (child == nullptr)
            return;
        if (child->IsKind(EditKind::kSentence) || child->IsKind(EditKind::kGai)) {
            auto* part = static_cast<CEditSentence*>(child);
            auto container = PartContainer(root, part);
            if (child->IsKind(EditKind::kGai))
                container->m_idClass = XCC_GAI;
            auto* output = Append(parent, std::move(container));
            XML_BUILD_CONTEXT copy = *context;
            BuildXmlTree(part, output, &copy);
        } else if (child->IsKind(EditKind::kKaiPage)) {
            auto container = std::make_unique<CFoBlockContainer>();
            container->m_idClass = XCC_KAIPAGE;
            container->m_breakAfter = 2;
            Append(parent, std::move(container));
        }
    }
}
