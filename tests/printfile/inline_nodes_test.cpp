// Ruby, in-text answers, labelled underlines, kanbun cells, tables, floating frames and pictures
// through the print file: the nodes the reader builds, the FO shapes the converter makes, and the
// side files of pictures.
#include "tests/printfile/printfile_fixture.h"

#include "base/element_classes.h"
#include "nodes/edit_table.h"
#include "nodes/floating_frame.h"
#include "nodes/in_text_answer.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/labelled_underline.h"
#include "nodes/picture_node.h"
#include "nodes/ruby.h"
#include "printfile/edit_to_fo.h"
#include "printfile/print_reader.h"
#include "printfile/print_messages.h"
#include "printfile/print_writer.h"
#include "platform/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

using namespace printfiletest;

namespace {

// Gathers the subtree's text and narrows it. A null node gives an empty string, so a failed Find
// shows up as a text mismatch rather than a crash.
std::string TextOf(CQNXMLNode* node)
{
    CStringW text;
    if (node != nullptr)
        node->GetSubtreeText(text);
    return Narrow(text);
}

// Finds a descendant of the given edit kind and casts it to T. The result is null when the node
// found is not a T, and a null from the search passes through the cast unchanged.
template <class T>
T* Find(CQNXMLNode* node, uint32_t kind)
{
    return dynamic_cast<T*>(node->FindDescendantOfType(EditKind::Code(kind)));
}

// The inline-node sample with one text of it replaced, written as paper.xml into the folder
// with the sample's second picture beside it; the paper's path.
std::string WriteSampleVariant(const std::string& folder, std::u16string_view from, std::u16string_view to)
{
    // The sample is read as UTF-16, so from and to are matched as code units.
    std::u16string text = ReadUtf8Text(DataPath("horizontal_inline_nodes.xml"));
    const size_t at = text.find(from);
    // A missing from is reported, but the unchanged sample is still written, so the caller's later
    // checks still run.
    EXPECT_NE(at, std::u16string::npos);
    if (at != std::u16string::npos)
        text.replace(at, from.size(), to);
    const std::string path = folder + "/paper.xml";
    // Only the sample's second picture is copied beside the paper. Callers that need the first one
    // copy it themselves, as the label-size test does.
    std::ofstream(path, std::ios::binary) << Utf16ToUtf8(text);
    // overwrite_existing lets one folder take several variants in turn.
    std::filesystem::copy_file(DataPath("inline-02.png"), folder + "/inline-02.png",
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

// A print file as written (UTF-16 with byte-order mark), as UTF-8 text.
std::string SavedText(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    // Fewer than two bytes leaves no room for the byte-order mark, so the text is empty.
    if (bytes.size() < 2)
        return std::string();
    // The first two bytes are skipped as the mark, and the halving drops any odd trailing byte.
    // memcpy takes the code units in the machine's own byte order.
    std::u16string text((bytes.size() - 2) / 2, u'\0');
    std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
    return Utf16ToUtf8(text);
}

TEST(InlineNodes, TheSampleReadsIntoItsNodes)
{
    RegisterPaperFaces();
    MessageRecorder messages;
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_inline_nodes.xml")));
    EXPECT_TRUE(messages.messages.empty());
    CEditSentence* question = root.FindPart(1, 1);
    ASSERT_NE(question, nullptr);

    auto* ruby = Find<CEditRuby>(question, EditKind::kRuby);
    ASSERT_NE(ruby, nullptr);
    // Each box's text ends in \r\n from its closing line break. The base and the reading stay in
    // their own child slots of the ruby.
    EXPECT_EQ(TextOf(ruby->GetChildAt(CEditRuby::kBaseIndex)), "漢字\r\n");
    EXPECT_EQ(TextOf(ruby->GetChildAt(CEditRuby::kReadingIndex)), "かんじ\r\n");
    EXPECT_EQ(TextOf(Find<CEditCyukai>(question, EditKind::kCyukai)), "かんじ\r\n");
    EXPECT_EQ(TextOf(Find<CEditKasen>(question, EditKind::kKasen)), "傍線部\r\n");

    auto* kan = Find<CEditKan>(question, EditKind::kKan);
    ASSERT_NE(kan, nullptr);
    // The sample's kanbun cell reads without a hyphen. The return mark's character sits at script
    // position 0, and the right kana box is pushed to the end.
    EXPECT_EQ(kan->GetHyphenMode(), KanbunMode::kWithoutHyphen);
    EXPECT_EQ(TextOf(kan->GetBaseBox()), "学");
    EXPECT_EQ(TextOf(kan->GetRightKanaBox()), "まな");
    EXPECT_EQ(TextOf(kan->GetReturnMarkBox()), "レ");
    EXPECT_EQ(kan->GetReturnMarkBox()->GetEditChild(0)->m_scriptPosition, 0);
    EXPECT_EQ(kan->GetRightKanaBox()->m_pushToEnd, 1);

    // A ragged table: rows of 2 and 1 cells become 2 × 2 with an empty cell.
    auto* table = Find<CEditTable>(question, EditKind::kTable);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_rows, 2);
    EXPECT_EQ(table->m_columns, 2);
    ASSERT_EQ(table->GetChildCount(), 4);
    EXPECT_TRUE(table->HasGridShape());
    EXPECT_EQ(TextOf(table->GetCell(1, 0)), "C\r\n");
    // The table keeps the border record from the file, with style 1.
    EXPECT_EQ(table->BorderRecord().m_borderStyle, 1);

    auto* picture = Find<CEditGraphic>(question, EditKind::kGraphic);
    ASSERT_NE(picture, nullptr);
    // The picture keeps 8 pixels of width, while its size fields read 1000 by 500. The two
    // extracted files are the sample's two pictures.
    EXPECT_EQ(picture->GetPixelWidth(), 8);
    EXPECT_EQ(picture->m_width, 1000);
    EXPECT_EQ(picture->m_height, 500);
    auto* frame = Find<CEditFloat>(question, EditKind::kFloat);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFloatSide(), 2);
    EXPECT_EQ(root.m_extractedFiles.size(), 2u);
}

TEST(InlineNodes, PicturesBecomeNumberedSideFilesOfEachSave)
{
    RegisterPaperFaces();
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_inline_nodes.xml")));
    TempFolder folder;
    // Saving twice into the same folder gives the same two names. Numbering starts afresh with
    // each save instead of counting on past the side files already there.
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(SavePrintFile(&root, folder.File("test.xml")));
        EXPECT_EQ(root.m_sideFiles, (std::vector<std::string>{folder.File("test-01.png"), folder.File("test-02.png")}));
    }
    // The side files hold the source pictures byte for byte.
    EXPECT_EQ(ReadBytes(folder.File("test-01.png")), ReadBytes(DataPath("inline-01.png")));
    EXPECT_EQ(ReadBytes(folder.File("test-02.png")), ReadBytes(DataPath("inline-02.png")));
}

TEST(InlineNodes, PicturesOfTheNameFieldAndThePaperNeverShareAName)
{
    RegisterPaperFaces();
    const auto picture = [](const char* file) {
        auto* node = new CEditGraphic();
        // Each load must succeed, so the node holds the real picture.
        EXPECT_TRUE(node->LoadFile(DataPath(file).c_str(), nullptr));
        return node;
    };
    CEditPrint root;
    auto* part = new CEditSentence();
    part->m_questionNumber = 1;
    part->m_partKind = PART_QUESTION;
    part->AppendChild(picture("inline-02.png"));
    part->AppendChild(new CEditCR());
    root.AppendChild(part);
    ASSERT_TRUE(root.SetPageFlagged(1, true));
    root.GetNameFieldLayer()->AppendChild(new CEditKimeiran());
    auto nameField = std::make_unique<CEditKimeiran>();
    // The name field's picture is inline-01 and the paper's is inline-02. The checks below find
    // test-01 holding the name field's picture and test-02 the paper's, so the name field's
    // pictures take the lowest numbers.
    nameField->AppendChild(picture("inline-01.png"));
    nameField->AppendChild(new CEditCR());
    root.SetNameFieldTemplate(std::move(nameField));
    TempFolder folder;
    ASSERT_TRUE(SavePrintFile(&root, folder.File("test.xml")));
    EXPECT_EQ(ReadBytes(folder.File("test-01.png")), ReadBytes(DataPath("inline-01.png")));
    EXPECT_EQ(ReadBytes(folder.File("test-02.png")), ReadBytes(DataPath("inline-02.png")));
    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, folder.File("test.xml")));
    // Reopened, the paper finds both side files.
    EXPECT_EQ(again.m_extractedFiles.size(), 2u);
}

TEST(InlineNodes, APictureThatCannotBeWrittenFailsTheSave)
{
    RegisterPaperFaces();
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_inline_nodes.xml")));
    TempFolder folder;
    std::filesystem::create_directory(folder.File("test-01.png"));  // no file can take this name
    MessageRecorder messages;
    EXPECT_FALSE(SavePrintFile(&root, folder.File("test.xml")));
    // When a picture cannot be written, the save writes no print file either.
    EXPECT_FALSE(std::filesystem::exists(folder.File("test.xml")));
    ASSERT_FALSE(messages.messages.empty());
    // rfind at position 0 tests that the first message begins with that text.
    EXPECT_EQ(messages.messages.front().rfind("イメージの保存に失敗しました。", 0), 0u);
}

// A save that fails for a full disk, a name too long or a folder that stopped taking files says
// that cause once instead of naming a picture or the print file, and leaves no file of its own
// beside the paper it never wrote.
TEST(InlineNodes, AFailedSaveSaysItsCauseAndLeavesNoFileOfItsOwn)
{
    RegisterPaperFaces();
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_inline_nodes.xml")));
    // failWith(e) makes a hook that ignores its path and returns e as the error.
    const auto failWith = [](int error) { return [error](const std::string&) { return error; }; };
    const auto wait = std::chrono::seconds(10);
    // Each case fills one hook of the replacement steps and keeps 10 seconds as the wait; the
    // other hooks stay null. The rename-like hook with two paths returns EACCES for the read-only
    // folder case.
    const struct {
        const char* name;
        FILE_REPLACEMENT_STEPS steps;
        const char16_t* cause;
    } cases[] = {
        {"no room for a new file", {nullptr, wait, failWith(ENOSPC), nullptr}, PrintFileText::kNoSpaceLeft},
        {"no room for the bytes", {nullptr, wait, nullptr, failWith(ENOSPC)}, PrintFileText::kNoSpaceLeft},
        {"a name too long", {nullptr, wait, failWith(ENAMETOOLONG), nullptr}, PrintFileText::kNameTooLong},
        {"the folder made read-only before the renames",
         {[](const std::string&, const std::string&) { return EACCES; }, wait, nullptr, nullptr},
         PrintFileText::kFolderNotWritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        MessageRecorder messages;
        // The steps are global. The former ones are restored before any check, and only EXPECTs
        // lie between, so later cases and tests run with the steps they had before.
        const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(c.steps);
        EXPECT_FALSE(SavePrintFile(&root, folder.File("test.xml")));
        SetFileReplacementSteps(former);
        // There is exactly one message, the cause's text, and none naming a picture or the paper.
        EXPECT_EQ(messages.messages, std::vector<std::string>{Utf16ToUtf8(c.cause)});
        // Nothing at all is left in the folder.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
}

// A picture whose file is missing, refused, or no regular file of the paper's own folder stays
// as a placeholder of its size and name, is reported, and goes back into the next save, which
// then opens the same way.
// A save that fails after its pictures were written leaves every earlier file of the target as
// it was: when the print file cannot be written (a paper of no part, its picture in the name
// field), and when it cannot be put in place (a folder holds its name).
TEST(InlineNodes, AFailedSaveLeavesEveryEarlierFileAsItWas)
{
    RegisterPaperFaces();
    const auto picture = [] {
        auto* node = new CEditGraphic();
        EXPECT_TRUE(node->LoadFile(DataPath("inline-01.png").c_str(), nullptr));
        return node;
    };
    CEditPrint noPart;
    // noPart has a flagged page and a picture in its name field, but no part.
    ASSERT_TRUE(noPart.SetPageFlagged(1, true));
    noPart.GetNameFieldLayer()->AppendChild(new CEditKimeiran());
    auto nameField = std::make_unique<CEditKimeiran>();
    nameField->AppendChild(picture());
    nameField->AppendChild(new CEditCR());
    noPart.SetNameFieldTemplate(std::move(nameField));

    CEditPrint onePart;
    ASSERT_TRUE(LoadXmlFile(&onePart, DataPath("horizontal_inline_nodes.xml")));

    struct Case {
        const char* what;
        CEditPrint* paper;
        bool printFileIsAFolder;
    } cases[] = {
        {"the print file cannot be written", &noPart, false},
        {"the print file cannot be put in place", &onePart, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // A folder at test.xml blocks the final step of putting the print file in place.
        if (c.printFileIsAFolder)
            std::filesystem::create_directory(folder.File("test.xml"));
        else
            std::ofstream(folder.File("test.xml")) << "earlier paper";
        // An earlier picture at the first side file's name must survive as well.
        std::ofstream(folder.File("test-01.png")) << "earlier picture";
        MessageRecorder messages;
        EXPECT_FALSE(SavePrintFile(c.paper, folder.File("test.xml"))) << c.what;
        EXPECT_FALSE(messages.messages.empty()) << c.what;
        // Where test.xml is a folder, there are no earlier bytes to compare.
        if (!c.printFileIsAFolder) {
            EXPECT_EQ(ReadBytes(folder.File("test.xml")), "earlier paper") << c.what;
        }
        EXPECT_EQ(ReadBytes(folder.File("test-01.png")), "earlier picture") << c.what;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        // Sorting makes the comparison independent of the order the directory lists its entries.
        std::sort(names.begin(), names.end());
        // The lock file stays beside an earlier paper; beside a folder no paper ever stood.
        const std::vector<std::string> expected =
            c.printFileIsAFolder ? std::vector<std::string>{"test-01.png", "test.xml"}
                                 : std::vector<std::string>{".~lock-test.xml", "test-01.png", "test.xml"};
        EXPECT_EQ(names, expected) << c.what;
    }
}

TEST(InlineNodes, SideFilesAreReadOnlyAsRegularFilesOfThePapersFolder)
{
    RegisterPaperFaces();
    TempFolder outer;
    // The paper lives one folder down, so ../ and the links can point outside its folder.
    const std::string folder = outer.File("paper");
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(DataPath("inline-01.png"), outer.File("secret.png"));
    std::ofstream(outer.File("secret.txt")) << "outside the paper's folder";
    // One link points at a picture outside the folder, and one with a .wmf name points at a text
    // file outside it. Both are refused, although their targets exist.
    std::filesystem::create_symlink(outer.File("secret.png"), folder + "/link.png");
    std::filesystem::create_symlink(outer.File("secret.txt"), folder + "/link.wmf");
    // A named pipe with a picture's name is not a regular file, and opening it for reading could
    // block.
    ASSERT_EQ(mkfifo((folder + "/pipe.png").c_str(), 0600), 0);
    struct Case {
        const char16_t* src;
        std::string line;  // of the message
    } cases[] = {
        {u"../secret.png", "印刷ファイルが参照するファイル名が正しくありません: ../secret.png"},
        {u"/etc/hostname", "印刷ファイルが参照するファイル名が正しくありません: /etc/hostname"},
        {u"missing.png", folder + "/missing.png"},
        {u"pipe.png", folder + "/pipe.png"},
        {u"link.png", folder + "/link.png"},
        {u"link.wmf", folder + "/link.wmf"},
    };
    for (const Case& c : cases) {
        const std::string name = Utf16ToUtf8(c.src);
        // Each variant replaces the first picture's name in the sample and rewrites paper.xml in
        // the same folder.
        const std::string path = WriteSampleVariant(folder, u"inline-01.png", c.src);
        MessageRecorder messages;
        CEditPrint root;
        ASSERT_TRUE(LoadXmlFile(&root, path)) << name;
        // Each case gives one message: the fixed text, a blank line, then a reason line. That line
        // holds the refused name for paths that leave the folder, and the full path otherwise.
        EXPECT_EQ(messages.messages, std::vector<std::string>{"イメージを読み込めませんでした。\n\n" + c.line}) << name;
        // Only the second picture was read; the refused one is not extracted.
        EXPECT_EQ(root.m_extractedFiles, std::vector<std::string>{folder + "/inline-02.png"}) << name;
        auto* placeholder = Find<CEditGraphic>(root.FindPart(1, 1), EditKind::kGraphic);
        ASSERT_NE(placeholder, nullptr) << name;
        EXPECT_TRUE(placeholder->IsPlaceholder()) << name;
        // GetReference gives back the name exactly as written in the file.
        EXPECT_EQ(placeholder->GetReference(), name);
        EXPECT_EQ(placeholder->m_width, 1000);
        EXPECT_EQ(placeholder->m_height, 500);

        // Saved elsewhere, the placeholder keeps its name and size and the save succeeds.
        TempFolder elsewhere;
        ASSERT_TRUE(SavePrintFile(&root, elsewhere.File("saved.xml"))) << name;
        // Only the real picture takes a side file, numbered 01. The placeholder writes no file and
        // keeps its src in the saved text.
        EXPECT_EQ(root.m_sideFiles, std::vector<std::string>{elsewhere.File("saved-01.png")}) << name;
        EXPECT_NE(SavedText(elsewhere.File("saved.xml")).find("src=\"" + name + "\""), std::string::npos) << name;
        CEditPrint again;
        ASSERT_TRUE(LoadXmlFile(&again, elsewhere.File("saved.xml"))) << name;
        EXPECT_EQ(DescribePaper(again), DescribePaper(root)) << name;
        auto* reread = Find<CEditGraphic>(again.FindPart(1, 1), EditKind::kGraphic);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(reread->GetReference(), name);
        EXPECT_EQ(reread->m_width, 1000);
        EXPECT_EQ(reread->m_height, 500);
    }
    // The file that ../ and a link pointed at is still there after every load and save.
    EXPECT_TRUE(std::filesystem::exists(outer.File("secret.png")));
}

// Numbered side files never take a name that a placeholder of the same paper keeps.
TEST(InlineNodes, SideFilesAvoidTheNamesOfPlaceholders)
{
    RegisterPaperFaces();
    TempFolder folder;
    // The first picture is renamed to saved-01.png, which the folder does not hold, so it loads as
    // a placeholder keeping that name.
    const std::string path = WriteSampleVariant(folder.Path(), u"inline-01.png", u"saved-01.png");
    MessageRecorder messages;
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, path));
    TempFolder elsewhere;
    ASSERT_TRUE(SavePrintFile(&root, elsewhere.File("saved.xml")));
    // The real picture skips 01 and is written as saved-02.png, and no file takes the
    // placeholder's name.
    EXPECT_EQ(root.m_sideFiles, std::vector<std::string>{elsewhere.File("saved-02.png")});
    EXPECT_FALSE(std::filesystem::exists(elsewhere.File("saved-01.png")));
}

TEST(InlineNodes, AnUnreadableLabelSizeIsWrittenBackAsItsText)
{
    RegisterPaperFaces();
    TempFolder folder;
    // Both pictures are present, so the label size is the only thing that differs from the sample.
    std::filesystem::copy_file(DataPath("inline-01.png"), folder.File("inline-01.png"));
    // The size 1.2em is not one the node's numbering record can hold.
    const std::string paper = WriteSampleVariant(folder.Path(), u"bango-type=\"maru\"", u"bango-type=\"maru\" bango-font-size=\"1.2em\"");
    CEditPrint root;
    ASSERT_TRUE(LoadXmlFile(&root, paper));
    auto* kasen = Find<CEditKasen>(root.FindPart(1, 1), EditKind::kKasen);
    ASSERT_NE(kasen, nullptr);
    // The node keeps the default size from CKasenRenbanProperties.
    EXPECT_EQ(kasen->GetEditChild(0)->Numbering().m_renbanSize, CKasenRenbanProperties().m_renbanSize);
    ASSERT_TRUE(SavePrintFile(&root, folder.File("saved.xml")));
    // The unread text is written back unchanged.
    EXPECT_NE(SavedText(folder.File("saved.xml")).find("bango-font-size=\"1.2em\""), std::string::npos);

    // A size given since is written instead.
    kasen->GetEditChild(0)->EditNumbering().m_renbanSize = 353;
    ASSERT_TRUE(SavePrintFile(&root, folder.File("resized.xml")));
    const std::string resized = SavedText(folder.File("resized.xml"));
    EXPECT_EQ(resized.find("1.2em"), std::string::npos);
    EXPECT_NE(resized.find("bango-font-size=\"10pt\""), std::string::npos);
}

// The print file keeps a floating frame beside the blocks of its container, after the block of
// the line it stands in: a frame within a line reopens directly after that line's break, one that
// begins its line stays where it stood.
TEST(InlineNodes, AFrameWithinALineReopensAfterTheLinesBreak)
{
    RegisterPaperFaces();
    // Returns the first child index at or after from with the given kind, or -1 when there is
    // none.
    const auto indexOf = [](CEditNode* parent, uint32_t kind, int from) {
        for (int i = from; i < parent->GetChildCount(); ++i)
            if (parent->GetEditChild(i)->IsKind(kind))
                return i;
        return -1;
    };
    struct Case {
        const char* where;
        int put;  // 1 within the first line, 2 within the second, 3 at the second line's start
    };
    for (const Case& c : {Case{"within the first line", 1}, Case{"within the second line", 2},
                          Case{"at the second line's start", 3}}) {
        CEditPrint root;
        ASSERT_TRUE(LoadXmlFile(&root, DataPath("horizontal_inline_nodes.xml")));
        CEditSentence* question = root.FindPart(1, 1);
        auto* frame = Find<CEditFloat>(question, EditKind::kFloat);
        ASSERT_NE(frame, nullptr);
        // The frame is taken out before the breaks are found, so firstBreak and secondBreak are
        // indices without it.
        frame->Detach();
        // The first two lines hold more than their line breaks.
        const int firstBreak = indexOf(question, EditKind::kCR, 0);
        const int secondBreak = indexOf(question, EditKind::kCR, firstBreak + 1);
        ASSERT_GT(firstBreak, 1);
        ASSERT_GT(secondBreak, firstBreak + 1);
        // Index 1 is inside the first line, since firstBreak > 1. secondBreak puts the frame just
        // before the second break, inside the second line. firstBreak + 1 is the second line's
        // first slot.
        const int put = c.put == 1 ? 1 : c.put == 2 ? secondBreak : firstBreak + 1;
        question->InsertChildAt(put, frame);
        // The count is taken after insertion. The reopened part must hold the same number, so the
        // frame moves but nothing is added or lost.
        const int children = question->GetChildCount();

        TempFolder folder;
        ASSERT_TRUE(SavePrintFile(&root, folder.File("paper.xml")));
        CEditPrint reopened;
        ASSERT_TRUE(LoadXmlFile(&reopened, folder.File("paper.xml")));
        CEditSentence* again = reopened.FindPart(1, 1);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetChildCount(), children) << c.where;
        // Example: with firstBreak at 4, a frame put at 1 pushes the break to 5. Reopened, the
        // break is back at 4 and the frame follows it at 5, which is firstBreak + 1. The same
        // holds within the second line. A frame at a line's start keeps its index.
        const int expected = c.put == 1 ? firstBreak + 1 : c.put == 2 ? secondBreak + 1 : put;
        EXPECT_EQ(indexOf(again, EditKind::kFloat, 0), expected) << c.where;
    }
}

// The converter's shapes of the inline nodes.
TEST(InlineNodes, KanbunCellsRubyAndTablesBecomeTheirFoShapes)
{
    RegisterPaperFaces();
    CEditSentence part;
    auto* sevenBoxes = new CEditKan();
    // BuildFromText with 0 gives sevenBoxes, which is written as kanA. The call with 1 and hyphen
    // mode gives fiveBoxes, written as kanB.
    sevenBoxes->BuildFromText(u"学", 0, nullptr);
    part.AppendChild(sevenBoxes);
    auto* fiveBoxes = new CEditKan();
    fiveBoxes->BuildFromText(u"而", 1, nullptr);
    fiveBoxes->SetHyphenMode(KanbunMode::kWithHyphen);
    part.AppendChild(fiveBoxes);
    auto* ruby = new CEditRuby();
    ruby->AppendChild(new CEditRubyBase());
    ruby->AppendChild(new CEditRubyText());
    ruby->GetChildAt(0)->AppendChild(new CEditChar(u'字'));
    ruby->GetChildAt(0)->AppendChild(new CEditCR());
    ruby->GetChildAt(1)->AppendChild(new CEditChar(u'じ'));
    ruby->GetChildAt(1)->AppendChild(new CEditCR());
    part.AppendChild(ruby);
    auto* table = new CEditTable();
    // Create(2, 3) gives a table whose FO body has two rows of three cells.
    table->Create(2, 3);
    part.AppendChild(table);
    part.AppendChild(new CEditCR());

    CFoBlockContainer container;
    XML_BUILD_CONTEXT context;
    // The part is converted with a fresh build context, into a single block under the container.
    BuildXmlTree(&part, &container, &context);
    ASSERT_EQ(container.GetChildCount(), 1);
    CQNXMLNode* block = container.GetChildAt(0);
    ASSERT_EQ(block->GetChildCount(), 5);

    CQNXMLNode* seven = block->GetChildAt(0);
    EXPECT_EQ(seven->m_idClass, XCC_KANA);
    ASSERT_EQ(seven->GetChildCount(), 3);
    // kanA's middle child has five children: the character at index 1, then runs at script
    // positions 2 and 1 at indexes 2 and 3.
    EXPECT_EQ(seven->GetChildAt(1)->GetChildCount(), 5);
    EXPECT_EQ(Narrow(seven->GetChildAt(1)->GetChildAt(1)->GetText()), "学");
    EXPECT_EQ(dynamic_cast<CFoInline*>(seven->GetChildAt(1)->GetChildAt(2))->m_scriptPosition, 2);
    EXPECT_EQ(dynamic_cast<CFoInline*>(seven->GetChildAt(1)->GetChildAt(3))->m_scriptPosition, 1);
    CQNXMLNode* five = block->GetChildAt(1);
    EXPECT_EQ(five->m_idClass, XCC_KANB);
    // kanB's middle child has four children.
    EXPECT_EQ(five->GetChildAt(1)->GetChildCount(), 4);

    CQNXMLNode* pair = block->GetChildAt(2);
    EXPECT_EQ(pair->m_idClass, XCC_RUBY);
    ASSERT_EQ(pair->GetChildCount(), 2);
    // The ruby container writes the reading first and the base second, the reverse of the node's
    // child order.
    EXPECT_EQ(Narrow(pair->GetChildAt(0)->GetChildAt(0)->GetText()), "じ");
    EXPECT_EQ(Narrow(pair->GetChildAt(1)->GetChildAt(0)->GetText()), "字");

    CQNXMLNode* holder = block->GetChildAt(3);
    EXPECT_EQ(holder->m_idClass, 0);
    // The table body lies three levels under a holder of class 0.
    CQNXMLNode* body = holder->GetChildAt(0)->GetChildAt(0)->GetChildAt(0);
    ASSERT_EQ(body->m_typeCode, XEC_FO_TABLE_BODY);
    ASSERT_EQ(body->GetChildCount(), 2);
    EXPECT_EQ(body->GetChildAt(1)->GetChildCount(), 3);
    // Each cell takes the table's border style.
    EXPECT_EQ(dynamic_cast<CFoTableCell*>(body->GetChildAt(1)->GetChildAt(2))->m_borderStyle, table->BorderRecord().m_borderStyle);
}

}  // namespace

#include "math/formula.h"
#include "math/math_char.h"

namespace {

// Counts nodes with the type code along the path down from node that holds the most of them, the
// node itself included. A chain of two such nodes gives 2, and a tree with none gives 0.
int Depth(CQNXMLNode* node, int kind)
{
    int deepest = 0;
    for (int i = 0; i < node->GetChildCount(); ++i)
        deepest = std::max(deepest, Depth(node->GetChildAt(i), kind));
    return deepest + (node->m_typeCode == kind ? 1 : 0);
}

TEST(InlineNodes, AFormulaInAnInTextAnswerKeepsItsDepth)
{
    RegisterPaperFaces();
    CEditPrint root;
    auto* part = new CEditSentence();
    part->m_questionNumber = 1;
    part->m_partKind = PART_QUESTION;
    auto* answer = new CEditCyukai();
    auto* formula = new CEditMath();
    formula->AppendChild(new CEditMathChar(CStringW(u"x")));
    formula->AppendChild(new CEditMathCR());
    answer->AppendChild(formula);
    answer->AppendChild(new CEditCR());
    part->AppendChild(answer);
    part->AppendChild(new CEditCR());
    root.AppendChild(part);
    TempFolder folder;
    CEditPrint* paper = &root;
    // Two round trips, each saving the paper read by the one before, so nesting added by either a
    // save or a load shows up as a depth above 0.
    CEditPrint reloaded[2];
    for (CEditPrint& next : reloaded) {
        ASSERT_TRUE(SavePrintFile(paper, folder.File("paper.xml")));
        ASSERT_TRUE(LoadXmlFile(&next, folder.File("paper.xml")));
        CQNXMLNode* read = next.GetEditChild(0)->FindDescendantOfType(EditKind::Code(EditKind::kCyukai));
        ASSERT_NE(read, nullptr);
        // After each round trip the answer still holds its formula, with no kMathCyukai node
        // anywhere under it.
        EXPECT_NE(read->FindDescendantOfType(EditKind::Code(EditKind::kMath)), nullptr);
        EXPECT_EQ(Depth(read, EditKind::Code(EditKind::kMathCyukai)), 0);
        // The text still matches the original answer's.
        EXPECT_EQ(TextOf(read), TextOf(answer));
        paper = &next;
    }
}

}  // namespace
