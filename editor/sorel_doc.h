// CSorelDoc: the open test paper. It owns the root of the editing tree and the undo history and
// carries out new, open, save and Save As with the modified flag and the prompts. It has no
// window: what it needs of the program (the command-line mode, the recent-file list, the views,
// the wait cursor) comes through its host, and its files through the print-file access.
#pragma once

#include "dialogs/page_setup_sheet.h"
#include "editor/word_export.h"
#include "nodes/undo_history.h"
#include "nodes/undo.h"
#include "platform/safe_file.h"
#include "printfile/print_messages.h"
#include "surface/command_bracket.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CEditPrint;
class CPaperFiles;
class CTaroDispatch;
class CWordDispatch;
class COleDocument;
class IPrintFileAccess;
struct XML_BUILD_CONTEXT;
class QWidget;
enum class PaperWrite;

// Texts of the document's messages and prompts.
namespace SorelDocText {
inline constexpr char16_t kNewFailed[] = u"空のプリント作成に失敗しました。";
inline constexpr char16_t kLoadFailed[] = u"ファイルの読込に失敗しました。";
inline constexpr char16_t kSaveFailed[] = u"ファイルの保存に失敗しました。";
// The reasons a target is refused, after its path.
inline constexpr char16_t kReadOnlyTarget[] = u" は読み取り専用のファイルです。";
inline constexpr const auto& kTargetIsThePaper = PrintFileText::kTargetIsThePaper;
inline constexpr char16_t kFolderNotFound[] = u"フォルダー %1 が見つかりません。";
inline constexpr char16_t kNameCannotBeStored[] =
    u" は保存できない名前です。名前が長すぎるか、ファイル名に使えない文字を含んでいます。";
inline constexpr char16_t kOpenFailed[] = u"ドキュメントを開くことができませんでした。";
inline constexpr char16_t kExtractFailed[] = u"パッケージの展開に失敗しました。";
inline constexpr char16_t kAskToSave[] = u"%1 への変更を保存しますか?";
inline constexpr char16_t kUntitled[] = u"無題";
inline constexpr char16_t kSaveAsTitle[] = u"名前を付けて保存";
inline constexpr char16_t kSaveCopyAsTitle[] = u"コピーを保存";
inline constexpr char16_t kAllFiles[] = u"すべてのファイル (*.*)";
inline constexpr char16_t kPlainPrintFileFilter[] = u"XMLプリントファイル(*.xml)";
inline constexpr char16_t kFrameworkCaption[] = u"Tarsel";
inline constexpr char16_t kApplicationTitle[] = u"Lumetra　生物 - 問題作成エディタ";
inline constexpr char16_t kSaveHtmlTitle[] = u"HTML形式で保存";
inline constexpr char16_t kHtmlFilter[] = u"HTMLファイル(*.htm)";
inline constexpr char16_t kTextFilter[] = u"テキストファイル(*.txt)";
inline constexpr char16_t kSaveWordTitle[] = u"Word形式で保存";
inline constexpr char16_t kSaveIchitaroTitle[] = u"一太郎形式で保存";
inline constexpr char16_t kWordFilter[] = u"Wordファイル(*.docx)";
inline constexpr char16_t kIchitaroFilter[] = u"一太郎ファイル(*.jtd)";
inline constexpr char16_t kWordStartFailed[] = u"ワードが起動できません。";
inline constexpr char16_t kWordSavedAt[] = u"Word文書を開くプログラムがありません。文書は次の場所に保存しました。\n";
inline constexpr char16_t kIchitaroStartFailed[] = u"一太郎が起動できません。";
inline constexpr char16_t kWordProgress[] = u"ワードへ変換中です．．．\n\nしばらくお待ち下さい．．．";
inline constexpr char16_t kIchitaroProgress[] = u"一太郎へ変換中です．．．\n\nしばらくお待ち下さい．．．";
inline constexpr char16_t kTableOverflow[] = u"はみ出す表組みがあります。よろしいですか？";
inline constexpr char16_t kConfirmCaption[] = u"確認";
inline constexpr char16_t kNameFieldFailed[] = u"記名欄を作り直せませんでした。記名欄は元のままです。";
inline constexpr char16_t kPageSetupFailed[] = u"ページ設定を反映できませんでした。";
inline constexpr char16_t kResetFailed[] = u"フィールドサイズをリセットできませんでした。";
inline constexpr char16_t kTwoColumnNameField[] =
    u"２段組が設定されたデータを変換する場合、記名欄のデータは損なわれます。";
// What an earlier save of the paper left: a journal of other files (after its path), one that
// could not be settled, and a save of another program that held the paper too long; the texts a
// save reports too are the print file's.
inline constexpr char16_t kForeignJournal[] = u" はこのプリントの保存記録ではないため、そのまま残しました。";
inline constexpr const auto& kUnsettledSave = PrintFileText::kUnsettledSave;
inline constexpr const auto& kFileInUse = PrintFileText::kFileInUse;
// A save that finds the paper's files saved elsewhere since this window read or saved them,
// before the question what to do; the paper's path stands for %1.
inline constexpr char16_t kPaperChanged[] =
    u"%1\nこのプリントは、このウィンドウで開いたあと（または保存したあと）に、別のウィンドウか"
    u"プログラムで保存されています。上書き保存すると、そちらで保存した内容は失われます。";
// A lock file that cannot be used, after its name.
inline constexpr const auto& kNotUsableAsLock = PrintFileText::kNotUsableAsLock;
inline constexpr const auto& kRemoveThatFile = PrintFileText::kRemoveThatFile;
// A journal of the paper that this user cannot read, after its path: a save of its owner may run.
inline constexpr const auto& kUnreadableJournal = PrintFileText::kUnreadableJournal;
}  // namespace SorelDocText

// The filters of the Save As dialog, from 1: the package, the two exports, the plain print file
// and all files (which saves a package).
constexpr int kSaveAsPackageFilter = 1;
constexpr int kSaveAsHtmlFilter = 2;
constexpr int kSaveAsTextFilter = 3;
constexpr int kSaveAsPlainFilter = 4;

// The default extension of the package, without its point.
inline constexpr char kDefaultExtension[] = "qns";

// UPDATE_HINT values that the document sends its views.
constexpr int kHintContentsDeleted = 2;
constexpr int kHintPageSetup = 3;

// The commands the document carries out itself.
namespace DocCommand {
constexpr unsigned kPageSetup = 57605;  // "ページ設定" and "用紙設定"
constexpr unsigned kColumns = 32968;    // "段組..."
constexpr unsigned kAnswerSheet = 32967;  // "別紙解答..."
constexpr unsigned kCharSpacing = 32911;
constexpr unsigned kLineSpacing = 32912;
constexpr unsigned kFieldVisibility = 32891;
constexpr unsigned kNameField = 32892;
constexpr unsigned kSaveHtml = 32996;
// The frame's printing commands that page setup starts.
constexpr unsigned kPrint = 57607;
constexpr unsigned kPrintPreview = 57609;
}  // namespace DocCommand

// What the document asks of the program around it; every answer has a quiet default.
class CSorelDocHost {
public:
    virtual ~CSorelDocHost() = default;
    // CMDLINE_MODE: 1 while a "k1" file is opened.
    virtual int GetCommandLineMode() const { return 0; }
    virtual void AddToRecentFileList(const std::string& /*path*/) {}
    virtual void UpdateAllViews(int /*hint*/) {}
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The view's pending name-field edit is committed: before the paper is written, and before a
    // command changes it. False when an edit goes on because its commit failed (the view said so).
    virtual bool CommitPendingEdit() { return true; }
    // The document's title changed (the frame shows it before the application title).
    virtual void TitleChanged(const std::u16string& /*title*/) {}
    // The program's exit code (10 or 20 after a failed Word or Ichitaro export).
    virtual void SetExitCode(int /*code*/) {}
    // The export's progress window, shown without taking the focus; null shows none.
    virtual std::unique_ptr<IConvertProgress> ShowConvertProgress(const std::u16string& /*caption*/,
                                                                  const std::u16string& /*message*/)
    {
        return nullptr;
    }
    // The file-in-use choice with the caption: IDRETRY (4), kFileInUseRename (1311) or IDCANCEL.
    virtual int FileInUseDialog(const std::u16string& /*caption*/) { return 2; }
    // The question of a save that finds the paper's files saved elsewhere, with the caption and
    // the message: CPaperChangedDlg::kOverwrite, kSaveAs or IDCANCEL; nobody to ask cancels.
    virtual int PaperChangedDialog(const std::u16string& /*caption*/, const std::u16string& /*message*/) { return 2; }
    // The document that the paper's embedded objects belong to, which knows those whose servers
    // run; null without one.
    virtual COleDocument* PaperObjects() { return nullptr; }
    // Lays the paper out again through the main frame's active view; false when there is none.
    virtual bool RelayoutActiveView() { return false; }
    // Queues a command to the main frame, which carries it out once the current one has ended.
    virtual void PostFrameCommand(unsigned /*id*/) {}
};

// How the document's commands close: they change the paper as a whole, so no single part is
// marked and no caret placed; laying out marks the whole paper for layout and updates every view.
namespace DocumentCloses {
// Values written into the paper: marked modified and laid out whatever they were.
constexpr COMMAND_CLOSE kPaperValues{.marks = CloseWhen::Always, .markPart = false, .redraw = CloseWhen::Always,
                                     .layout = CommandLayout::PaperAndScrollBars};
// A change that takes itself back on a failure, which then ends it with nothing to show.
constexpr COMMAND_CLOSE kWholeOrNothing{.failure = CommandFailure::Abandon, .marks = CloseWhen::Always,
                                        .markPart = false, .redraw = CloseWhen::Always,
                                        .layout = CommandLayout::PaperAndScrollBars};
// The same for a change that may find nothing to do: then nothing is marked nor laid out.
constexpr COMMAND_CLOSE kWholeOrNothingIfChanged{.failure = CommandFailure::Abandon, .markPart = false,
                                                 .layout = CommandLayout::PaperAndScrollBars};
}  // namespace DocumentCloses

class IWordProcessorSession;

class CSorelDoc : public IPageFieldDocument {
public:
    CSorelDoc(IPrintFileAccess& files, CSorelDocHost& host);
    ~CSorelDoc() override;
    CSorelDoc(const CSorelDoc&) = delete;
    CSorelDoc& operator=(const CSorelDoc&) = delete;

    CEditPrint* GetRoot() const { return m_root.get(); }
    // The root taken out of the document, which then has none, and a root given to it.
    std::unique_ptr<CEditPrint> TakeRoot();
    void PutRoot(std::unique_ptr<CEditPrint> root);
    void DeleteRoot();
    void DeleteContents();
    // Counts the times the paper was emptied: a New or Open that changes it shows another paper,
    // one refused or cancelled before it emptied anything leaves the one shown.
    unsigned ContentsGeneration() const { return m_contentsGeneration; }

    // --- the framework's document state
    const std::string& GetPathName() const { return m_pathName; }
    const std::u16string& GetTitle() const { return m_title; }
    // The frame's title follows.
    void SetTitle(const std::u16string& title);
    // Takes the path as the document's own; the title follows and the recent-file list gains it,
    // except while a "k1" file is opened.
    void SetPathName(const std::string& path, bool addToRecentList = true);
    void ClearPathName()
    {
        m_pathName.clear();
        m_paperStamps.reset();
    }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    bool IsPackage() const { return m_package; }

    // --- the file operations: new, open, load, write, save and the ask-to-save prompt
    bool OnNewDocument();
    // Opens the paper at path. A link standing at path is followed: the file it names is the
    // paper, read from its own folder, locked and saved there, so a save leaves the link.
    bool OnOpenDocument(const std::string& path);
    bool LoadFile(const std::string& path, bool package);
    // Writes the paper as a plain print file at path; stamps as OnSaveDocument's.
    bool WriteFile(const std::string& path, PAPER_SAVE_STAMPS* stamps = nullptr);
    // Saves the paper at path; with stamps, only over the files stamps expects (PAPER_SAVE_STAMPS):
    // a save that finds others there says nothing and answers false with stamps->changed set.
    bool OnSaveDocument(const std::string& path, PAPER_SAVE_STAMPS* stamps = nullptr);
    // path empty: ask for a name (Save As, or Save of an untitled paper). A save onto the paper's
    // own files that another window or program saved since this window read or saved them asks
    // whether to write over them, save under another name or cancel.
    bool DoSave(const std::string& path, bool replace = true);
    // Asks to save a modified paper: false when the user cancels or the save fails.
    bool SaveModified();

    // --- the commands and the template's open, as the framework runs them
    bool OnFileNew();
    bool OnFileSave();
    bool OnFileSaveAs();
    // "HTML形式で保存": asks for the page's name, then exports.
    bool OnFileSaveHtml();
    // The name the HTML command proposes: the paper's path with ".htm" in place of its
    // extension, or "無題.htm" for a paper without a path.
    std::string ProposedHtmlName() const { return ProposedName("htm"); }
    // The paper's path with the extension in place of its own, or "無題." and the extension for a
    // paper without a path.
    std::string ProposedName(const std::string& extension) const;
    // The exports of the open paper to an HTML page or a text file at path; a failure is
    // reported and answers false.
    bool ExportHtml(const std::string& path);
    bool ExportText(const std::string& path);
    // --- the word-processor exports: the commands enabled while a server answers the word
    // processor's ProgID, the commands (file dialog, in-use check, export) and the drivers, which
    // start the word processor, have the document writer fill a new document, save it as path
    // and show or quit the word processor. A failed driver sets the exit code 10 or 20.
    bool OnUpdateSaveWord() const;
    bool OnUpdateSaveIchitaro() const;
    void OnFileSaveWord();
    void OnFileSaveIchitaro();
    bool ExportWord(const std::string& path);
    bool ExportIchitaro(const std::string& path);
    // Shows a Word document the export wrote in the desktop's program for it; where there is
    // none, tells the user where the document was written.
    void ShowWordDocument(const std::string& path) const;
    // The document writers: each fills the new document through the writer of
    // WordProcessorWriters(); without one, the export fails and saves nothing.
    void WriteWordDocument(CEditPrint* root, CWordDispatch& document, XML_BUILD_CONTEXT& context,
                           IConvertProgress& progress);
    void WriteIchitaroDocument(CEditPrint* root, CTaroDispatch& library, XML_BUILD_CONTEXT& context,
                               IConvertProgress& progress);
    // Opens the file after the save prompt; a failed open that damaged the paper starts a new one.
    bool OpenDocumentFile(const std::string& path, bool addToRecentList = true);

    // --- the document's dialogs
    // "解答・解説　表示・非表示": shows or hides the answer fields, answers and explanations of
    // every question as the user chooses, as one undo group (in editor/answer_visibility.cpp).
    void DoAnswerVisibilityDialog(QWidget* parent) override;
    // "記名欄": the pages that carry the name field; the layer is rebuilt from the template as
    // one undo group (in editor/name_field_command.cpp).
    void DoNameFieldDialog(QWidget* parent) override;
    // Every question part's answer-field size back to the default, as one undo group.
    void ResetFieldSizes() override;
    // The page-setup sheet from page 0 (paper) or 2 (answer sheet): 1 when its values were
    // applied, 2 when it was cancelled or there is no paper. Its print and preview buttons apply
    // the values and then queue printing or the preview to the frame. Records no undo.
    int DoPageSetup(int startPage, QWidget* parent);
    // The handlers of the menu: page setup from the paper page ("ページ設定", "用紙設定",
    // "段組...") or from the answer-sheet page ("別紙解答..."), the spacings, and the two dialogs.
    void OnPageSetup(QWidget* parent) { DoPageSetup(0, parent); }
    void OnSeparateAnswerSheet(QWidget* parent) { DoPageSetup(2, parent); }
    void OnCharSpacing(QWidget* parent);
    void OnLineSpacing(QWidget* parent);
    void OnFieldVisibility(QWidget* parent) { DoAnswerVisibilityDialog(parent); }
    void OnNameField(QWidget* parent) { DoNameFieldDialog(parent); }
    // The commands above by id (DocCommand), and whether one is the document's and enabled.
    bool OnDocumentCommand(unsigned id, QWidget* parent);
    static bool IsDocumentCommand(unsigned id);
    bool OnUpdateDocumentCommand(unsigned id) const { return IsDocumentCommand(id) && m_root != nullptr; }

    // --- the undo history
    int PushUndo(std::unique_ptr<CUndoGroup> group) { return m_history.PushUndo(std::move(group)); }
    CUndoGroup* GetUndoRecord() { return m_history.GetUndoRecord(); }
    CUndoGroup* GetRedoRecord() { return m_history.GetRedoRecord(); }
    void ClearUndo() { m_history.ClearUndo(); }
    CUndoHistory& History() { return m_history; }

    // Why an export may not write path: a read-only file, or a file of the paper (its print
    // file, side files, the files its open read, its lock file, journal and temporaries, however
    // the path is spelt), which the export would destroy; empty when it may.
    std::u16string ExportTargetRefusal(const std::string& path) const;
    // "<path> はこのプリントのファイルです。" when path is a file of the paper (see
    // ExportTargetRefusal), which no output may replace; empty otherwise. The print asks it too.
    std::u16string PaperFileRefusal(const std::string& path) const;
    // The files of the paper: the print file, the side files of its latest save and the files its
    // open read, with the lock file, journal and temporaries of the saves of its print file. The
    // servers of its open objects are told them too, and again whenever a save or a new name
    // changes them.
    CPaperFiles PaperFiles() const;

private:
    // Opens paper, the file that path as handed over names (see OnOpenDocument); the messages
    // name path.
    bool OpenPaper(const std::string& path, const std::string& paper);
    // Writes the paper as a package at path through a temporary folder of its own; when that
    // folder fails it, cause says so (the folder and the system's reason). stamps as
    // OnSaveDocument's.
    bool SavePackage(const std::string& path, std::u16string& cause, PAPER_SAVE_STAMPS* stamps);
    // The command of either word processor: the warning, the save dialog, the export.
    void OnFileSaveWordProcessor(bool word);
    // The driver of both word-processor exports, with the word processor's own steps in session.
    bool ExportToWordProcessor(const std::string& path, bool word, IWordProcessorSession& session);
    // The save dialog of a word-processor export with its in-use check; empty when cancelled.
    std::string AskExportTarget(bool word);
    // Tells why an export may not write path, if it may not.
    bool RefusesExportTarget(const std::string& path) const;
    // A message of the word-processor exports: a box captioned with the application title, or
    // in a command-line export, where nobody could answer, a line on the standard error stream.
    void ExportMessage(const std::u16string& text, unsigned style) const;
    bool ExportPage(const std::string& path, bool html);
    // Why the paper may not be saved as path (not its own name): path is a file of the paper, or
    // a plain print file at the file path names would write its side files over the paper's;
    // empty when it may.
    std::u16string SaveAsRefusal(const std::string& path, bool plain) const;
    // Why the HTML export of page may not write its pictures folder: the folder is a file of the
    // paper, a file the paper reads lies in it, or a name in it is a file of the paper (a link to
    // one); empty when it may.
    std::u16string PictureFolderRefusal(const std::string& page) const;
    // "フォルダー <folder> が見つかりません。" when the folder an export would write path into is
    // not there; empty when it is.
    static std::u16string MissingFolderRefusal(const std::string& path);
    void Report(const std::u16string& text) const;
    // Tells why nothing is written under path when the files that the write makes under its name
    // could not all be named: checked before anything is written, a lock file included.
    bool RefusesName(const std::string& path, PaperWrite write) const;
    // Whether the paper's files at path, which another window or program saved since this window
    // read or saved them, are to be written over (CPaperChangedDlg's answer).
    int AskAboutChangedPaper(const std::string& path) const;
    // The paper's open objects are told its files again, or closed, their servers saving first.
    void TellOpenObjectsTheirPaper() const;
    void CloseOpenObjects();
    // Tells what an earlier save of the paper at path left, found before it is read or written;
    // false, with failure and the reason told, when the paper's files cannot be used now.
    bool SettleEarlierSave(const std::string& path, const PaperReading& found, const char16_t* failure) const;
    // Runs change in the command bracket with close; laying out updates the views with hint. A
    // name field being edited may stand on a page the change moves or hides: its edit goes onto
    // every page first, so every command that changes the paper's values passes here. None when
    // that commit failed: the edit goes on and the paper is left as it was.
    template <class Change>
    std::optional<COMMAND_RESULT> RunPaperCommand(const COMMAND_CLOSE& close, int hint, Change&& change)
    {
        if (!m_host.CommitPendingEdit())
            return std::nullopt;
        m_commandEditor.m_hint = hint;
        return RunCommand(m_commandEditor, close, std::forward<Change>(change));
    }

    // The document's side of the command bracket: its history and modified flag; laying out marks
    // the whole paper for layout and updates every view, which repaint and place their carets.
    class CommandEditor final : public ICommandEditor {
    public:
        explicit CommandEditor(CSorelDoc& document) : m_document(document) {}
        void PushUndo(std::unique_ptr<CUndoGroup> group) override { m_document.PushUndo(std::move(group)); }
        void MarkPaperModified() override { m_document.SetModifiedFlag(true); }
        void MarkPartModified() override {}
        void LayOut(bool withScrollBars) override;
        void PlaceCaret(BOOL) override {}
        void Invalidate() override {}
        int m_hint = 0;

    private:
        CSorelDoc& m_document;
    };

    IPrintFileAccess& m_files;
    CSorelDocHost& m_host;
    std::unique_ptr<CEditPrint> m_root;
    bool m_package = true;
    CUndoHistory m_history;
    std::string m_pathName;
    // The stamps of the paper's files as this window read or last saved them; none for a paper
    // that has none of its own yet. A save onto them asks before writing over files saved since.
    std::optional<PaperStamps> m_paperStamps;
    std::u16string m_title = SorelDocText::kUntitled;
    bool m_modified = false;
    unsigned m_contentsGeneration = 0;
    CommandEditor m_commandEditor{*this};
};

// MatchDocType of the only template: whether the path's extension is the template's ".qnp".
bool MatchesNativeDocType(const std::string& path);
