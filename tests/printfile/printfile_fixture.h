// What the print-file tests share: the sample papers of tests/data, a recorder of the messages
// shown, temporary folders, and a plain-text description of an editing tree that two trees can
// be compared by.
#pragma once

#include "base/element_vocabulary.h"
#include "base/gdi_cache.h"
#include "math/formula_family.h"
#include "base/length_units.h"
#include "nodes/edit_char.h"
#include "nodes/node_archive.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "nodes/pagination.h"
#include "nodes/question_numbers.h"
#include "platform/codepage.h"
#include "platform/utf8.h"
#include "printfile/print_messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace printfiletest {

// What the problem editor's start-up provides: its node classes, and the faces the sample papers
// use counted as installed.
inline void RegisterPaperFaces()
{
    // The flag makes the registration run once per process, so every test can call this first
    // without registering classes or faces twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterNodeClasses(ProgramClassRegistry(), NODE_PROGRAM::ProblemEditor);
    RegisterMathClasses(ProgramClassRegistry());
    RegisterFormulaFamily();
    CreateGdiResources();
    // Each face is added twice, once as given and once with a leading '@'. Each name is converted
    // to code page 932, because the face name in a LOGFONTA is narrow.
    for (const char16_t* face : {u"ＭＳ 明朝", u"ＭＳ Ｐ明朝", u"ＭＳ ゴシック", u"ＭＳ Ｐゴシック"}) {
        for (const std::u16string& name : {std::u16string(face), u"@" + std::u16string(face)}) {
            LOGFONTA font{};
            const std::string narrow = WideToCp932(name);
            CopyFaceName(font.lfFaceName, narrow);
            font.lfCharSet = 128;
            CGdiCache::Instance().InstalledFonts().Add(font, NEWTEXTMETRICA{});
        }
    }
}

// QN_TEST_DATA_DIR comes from the build. The file name is joined with '/' under its printfile
// folder.
inline std::string DataPath(const char* name) { return std::string(QN_TEST_DATA_DIR) + "/printfile/" + name; }

// Reads the whole file in binary mode, so the bytes come back unchanged, with no newline
// translation.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The file's bytes are taken as UTF-8 and returned as UTF-16.
inline std::u16string ReadUtf8Text(const std::string& path) { return Utf8ToUtf16(ReadBytes(path)); }

// Records the messages shown while it lives.
class MessageRecorder {
public:
    // The sink is swapped for one that appends each message as UTF-8, in the order it is shown.
    // The lambda holds this, so the recorder must stay where it was made.
    MessageRecorder()
    {
        m_former = SetPrintFileMessageSink([this](const CStringW& text) { messages.push_back(Utf16ToUtf8(text.View())); });
    }
    // Puts back the sink that was active before, so recorders that are made inside one another
    // each restore the one they replaced.
    ~MessageRecorder() { SetPrintFileMessageSink(m_former); }
    std::vector<std::string> messages;

private:
    PrintFileMessageSink m_former;
};

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
        // std::string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "qn-printfile-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    // Removes the folder and everything the test wrote into it.
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const char* name) const { return (std::filesystem::path(m_path) / name).string(); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline std::string Narrow(const CStringW& text) { return Utf16ToUtf8(text.View()); }

// The face a node draws with: its LOGFONT's, which the writer takes.
inline std::string FaceOf(const CEditNode* node) { return Utf16ToUtf8(Cp932ToWide(FaceNameView(node->m_lf->lfFaceName))); }

// One line per node, indented by depth: what a paper's reader and writer must keep.
inline void DescribeNode(const CEditNode* node, int depth, std::ostringstream& out)
{
    // The kind is printed in hex with a 0x prefix, then the stream switches back to decimal so the
    // fields that follow stay decimal.
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << std::hex << "0x" << node->GetKind() << std::dec;
    // The casts are tried in this order and the first match wins, so each node prints one
    // kind-specific set of fields. Characters are checked last, through IsCharacter.
    if (const auto* part = dynamic_cast<const CEditSentence*>(node)) {
        out << " part " << part->m_questionNumber << "." << part->m_subQuestionNumber << " kind " << part->m_partKind
            << " hidden " << part->m_hidden << " width " << part->m_areaWidth << " points " << part->m_haiten.style << "/"
            << part->m_haiten.p1 << "/" << part->m_haiten.p2 << "/" << part->m_haiten.p3 << "/" << part->m_haiten.visibility;
    } else if (const auto* label = dynamic_cast<const CEditHaiten*>(node)) {
        out << " points " << label->m_info.style << "/" << label->m_info.p1 << "/" << label->m_info.p2 << "/"
            << label->m_info.p3 << "/" << label->m_info.visibility << " hidden " << label->m_hidden;
    } else if (const auto* number = dynamic_cast<const CEditQuestionNumber*>(node)) {
        out << " style " << number->GetStyle();
    } else if (const auto* lineBreak = dynamic_cast<const CEditCR*>(node)) {
        out << " align " << lineBreak->m_textAlign << " spacing " << lineBreak->m_lineSpacing;
    } else if (IsCharacter(node)) {
        // A character prints its text, face, size, weight (w), italic flag (i) and colour (c, in
        // hex).
        out << " '" << Narrow(node->GetText()) << "' " << FaceOf(node) << " " << node->FontRecord().m_fontSize << " w"
            << node->FontRecord().m_fontWeight << " i" << node->FontRecord().m_fontItalic << " c" << std::hex << node->m_color << std::dec;
    }
    // Children follow their parent one level deeper, two spaces per level. For example, a
    // grandchild of a top-level node is indented by four spaces.
    out << "\n";
    for (int i = 0; i < node->GetChildCount(); ++i)
        DescribeNode(node->GetEditChild(i), depth + 1, out);
}

inline std::string DescribePaper(CEditPrint& root)
{
    std::ostringstream out;
    // The margins start at zero before GetMargins fills them in through the pointers.
    int left = 0, top = 0, right = 0, bottom = 0;
    root.GetMargins(&left, &top, &right, &bottom);
    out << "paper " << root.m_geometry.width << "x" << root.m_geometry.height << " margins " << left << "," << top << ","
        << right << "," << bottom << " columns " << root.m_geometry.columnCount << " vertical " << root.m_vertical
        << " mode " << root.m_partLayoutMode << " spacing " << root.m_lineSpacing << "\n";
    out << "pages " << root.Pagination().PageCount() << " name fields " << root.GetNameFieldLayer()->GetChildCount()
        << "\n";
    out << "bank '" << Narrow(root.m_searchProgId) << "' '" << Narrow(root.m_searchInfo) << "'\n";
    // One line per record, giving its first code, problem number, sub-number and modified flag.
    for (const auto& record : root.m_mondaiList)
        out << "record " << record->m_codes[0] << " " << record->m_problemNumber << " "
            << record->m_subNumber << " " << record->m_modified << "\n";
    // When a name-field template exists, it is described before the body, also at depth 0.
    if (CEditNode* nameField = root.GetNameFieldTemplate())
        DescribeNode(nameField, 0, out);
    for (int i = 0; i < root.GetChildCount(); ++i)
        DescribeNode(root.GetEditChild(i), 0, out);
    return out.str();
}

}  // namespace printfiletest
