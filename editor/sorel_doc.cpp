#include "editor/sorel_doc.h"

#include "base/default_fonts.h"
#include "dialogs/paper_changed_dialog.h"
#include "editor/print_file_access.h"
#include "export/html_exporter.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "platform/embedding.h"
#include "platform/file_identity.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "printfile/paper_files.h"
#include "printfile/print_messages.h"
#include "printfile/side_file_names.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Begins the wait cursor and ends it on every way out.
class WaitCursor {
public:
    explicit WaitCursor(CSorelDocHost& host) : m_host(host) { m_host.BeginWaitCursor(); }
    ~WaitCursor() { m_host.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CSorelDocHost& m_host;
};

// A folder of our own under the temporary folder, removed with everything in it when done, so
// that files of the same name from other runs are never overwritten or deleted; making one
// removes what killed runs left of theirs.
class PrivateTempFolder {
public:
    bool Valid() const { return m_folder.Valid(); }
    // The folder with its trailing separator.
    std::string Folder() const { return m_folder.Path() + "/"; }
    // What tells the user that a file could not be written in it, for the system's reason
    // error: the temporary folder it is made in and the cause.
    std::u16string Failure(const std::error_code& error) const
    {
        return TemporaryFolderFailureText(m_folder.Base(), error);
    }
    // The same when the folder itself could not be made.
    std::u16string Failure() const { return Failure(m_folder.Error()); }

private:
    PrivateTemporaryFolder m_folder{"tarsel-"};
};

// The folder a path lies in: "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::u16string FileNameOf(const std::string& path)
{
    return Utf8ToUtf16(fs::path(path).filename().string());
}

}  // namespace

CSorelDoc::CSorelDoc(IPrintFileAccess& files, CSorelDocHost& host) : m_files(files), m_host(host) {}

CSorelDoc::~CSorelDoc()
{
    m_history.ClearUndo();
    m_root.reset();
}

void CSorelDoc::Report(const std::u16string& text) const
{
    // The document's own message leads the box of its operation, before the reader's details.
    ShellMessageGroup::Lead(text, SorelDocText::kFrameworkCaption, MB_OK | MB_ICONEXCLAMATION);
}

std::unique_ptr<CEditPrint> CSorelDoc::TakeRoot() { return std::move(m_root); }

void CSorelDoc::PutRoot(std::unique_ptr<CEditPrint> root) { m_root = std::move(root); }

void CSorelDoc::DeleteRoot()
{
    m_root.reset();
    m_package = true;
}

void CSorelDoc::DeleteContents()
{
    // Open servers save into the paper before it goes.
    CloseOpenObjects();
    m_history.ClearUndo();
    DeleteRoot();
    ++m_contentsGeneration;
    m_host.UpdateAllViews(kHintContentsDeleted);
}

void CSorelDoc::SetTitle(const std::u16string& title)
{
    m_title = title;
    m_host.TitleChanged(m_title);
}

void CSorelDoc::SetPathName(const std::string& path, bool addToRecentList)
{
    m_pathName = path;
    TellOpenObjectsTheirPaper();
    SetTitle(FileNameOf(path));
    if (addToRecentList && m_host.GetCommandLineMode() != 1)
        m_host.AddToRecentFileList(path);
}

bool CSorelDoc::OnNewDocument()
{
    ShellMessageGroup oneBox;
    try {
        DeleteContents();
        m_modified = false;
        ClearPathName();
        m_root = std::make_unique<CEditPrint>();
        // New papers always start in horizontal writing.
        if (!m_files.LoadNewTemplate(m_root.get(), false)) {
            Report(SorelDocText::kNewFailed);
            return false;
        }
        const CDefaultFontTable& table = CDefaultFontTable::Instance();
        LOGFONTA font{};
        table.GetDefaultFont(&font, m_root->m_vertical);
        font.lfHeight = -std::abs(table.GetDefaultHeight());
        for (int i = 0;; ++i) {
            CEditNode* part = m_root->GetEditChild(i);
            if (!part)
                break;
            if (!part->IsKind(EditKind::kSentence))
                continue;
            for (int j = 0;; ++j) {
                CEditNode* child = part->GetEditChild(j);
                if (!child)
                    break;
                // A points label keeps its own face, as every label made later has it.
                if (child->IsKind(EditKind::kHaiten))
                    continue;
                child->SetLogFont(&font, nullptr);
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CSorelDoc::OnOpenDocument(const std::string& path)
{
    return OpenPaper(path, PaperFileNamedBy(path));
}

bool CSorelDoc::OpenPaper(const std::string& path, const std::string& paper)
{
    ShellMessageGroup oneBox;
    WaitCursor wait(m_host);
    // The paper counts as changed while it is read, so a failed open never leaves a half-read
    // paper in place of the one before.
    m_modified = true;

    // A save of this paper that a crash cut short is completed (or undone) first, and the hold
    // keeps a save of another program from putting files in place while they are read, so that
    // the paper never reads as a mix of two saves.
    const PaperReading reading(paper);
    if (!SettleEarlierSave(paper, reading, SorelDocText::kLoadFailed))
        return false;
    std::ifstream file(paper, std::ios::binary);
    if (!file) {
        Report(std::u16string(SorelDocText::kOpenFailed) + u"\n" + Utf8ToUtf16(path));
        return false;
    }
    std::error_code error;
    const auto size = fs::file_size(paper, error);
    char head[4] = {};
    if (error || size <= 4 || !file.read(head, 4)) {
        Report(std::u16string(SorelDocText::kLoadFailed) + u"\n" + Utf8ToUtf16(path));
        return false;
    }
    file.close();
    const bool package = head[0] == 'M' && head[1] == 'S' && head[2] == 'C' && head[3] == 'F';

    DeleteContents();
    m_package = package;
    const bool loaded = LoadFile(paper, package);
    // A save the hold could not keep off (its lock file removed or replaced meanwhile) may have
    // put files in place while they were read: the paper read is then refused, never a mix.
    if (!reading.FilesUnchanged()) {
        Report(std::u16string(SorelDocText::kLoadFailed) + u"\n" + Utf8ToUtf16(path) + u"\n" + SorelDocText::kFileInUse);
        return false;
    }

    // "k1": the file handed over is removed once it has been read, never before or after a
    // failed read; a link handed over goes, not the file it names. A package's extracted files
    // are already gone.
    if (loaded && m_host.GetCommandLineMode() == 1 && !package)
        fs::remove(path, error);

    if (!loaded) {
        Report(std::u16string(SorelDocText::kLoadFailed) + u"\n" + Utf8ToUtf16(path));
        return false;
    }
    m_modified = false;
    // The files read, which a later save of this window may write over without asking.
    m_paperStamps = reading.FilesAtStart();
    return true;
}

bool CSorelDoc::RefusesName(const std::string& path, PaperWrite write) const
{
    if (CanNamePaperFiles(m_root.get(), path, write))
        return false;
    const std::u16string text =
        std::u16string(SorelDocText::kSaveFailed) + u"\n" + Utf8ToUtf16(path) + SorelDocText::kNameCannotBeStored;
    if (write == PaperWrite::WordProcessor)
        ExportMessage(text, MB_OK | MB_ICONEXCLAMATION);
    else
        Report(text);
    return true;
}

bool CSorelDoc::SettleEarlierSave(const std::string& path, const PaperReading& found, const char16_t* failure) const
{
    switch (found.Result()) {
    case InterruptedSave::kNotThisPapers:
        // A planted file never locks the paper out: the paper's own files were not touched.
        Report(Utf8ToUtf16(JournalPathOf(path)) + SorelDocText::kForeignJournal);
        return true;
    case InterruptedSave::kNotCarriedOut:
        // A lock file the user cannot use is named, since writing the folder would not help.
        if (!found.UnusableLockFile().empty())
            Report(std::u16string(failure) + u"\n" + Utf8ToUtf16(path) + u"\n" + Utf8ToUtf16(found.UnusableLockFile()) +
                   SorelDocText::kNotUsableAsLock + u"\n" + SorelDocText::kRemoveThatFile);
        else
            Report(std::u16string(failure) + u"\n" + Utf8ToUtf16(path) + u"\n" + SorelDocText::kUnsettledSave);
        return false;
    case InterruptedSave::kInUse: {
        std::u16string text = std::u16string(failure) + u"\n" + Utf8ToUtf16(path) + u"\n" + SorelDocText::kFileInUse;
        // A journal this user cannot read is named, so that its owner can be asked.
        if (!found.UnreadableJournal().empty())
            text += u"\n" + Utf8ToUtf16(found.UnreadableJournal()) + SorelDocText::kUnreadableJournal;
        // A journal of renames beside a lock file that cannot be used stays until the file goes.
        if (!found.UnusableLockFile().empty())
            text += u"\n" + Utf8ToUtf16(found.UnusableLockFile()) + SorelDocText::kNotUsableAsLock + u"\n" +
                    SorelDocText::kRemoveThatFile;
        Report(text);
        return false;
    }
    default:
        return true;
    }
}

bool CSorelDoc::LoadFile(const std::string& path, bool package)
{
    try {
        m_root = std::make_unique<CEditPrint>();
        if (!package)
            return m_files.LoadXmlFile(m_root.get(), path, path);

        // Details of the failure to read, which the open reports: the temporary folder and its
        // cause when the package could not be written there, which says nothing of the package.
        PrivateTempFolder temp;
        if (!temp.Valid()) {
            ShellMessageBox(temp.Failure(), SorelDocText::kFrameworkCaption, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        std::string printFile;
        std::error_code writeError;
        if (!m_files.ExtractCabinet(path, temp.Folder(), &printFile, writeError)) {
            ShellMessageBox(writeError ? temp.Failure(writeError)
                                       : std::u16string(SorelDocText::kExtractFailed) + u"\n" + Utf8ToUtf16(path),
                            SorelDocText::kFrameworkCaption, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        const PackageMemberNaming members(temp.Folder(), path);
        const bool loaded = !printFile.empty() && m_files.LoadXmlFile(m_root.get(), printFile, path);
        std::error_code error;
        fs::remove(printFile, error);
        m_root->DeleteExtractedFiles();
        return loaded;
    } catch (const std::exception&) {
        return false;
    }
}

bool CSorelDoc::WriteFile(const std::string& path, PAPER_SAVE_STAMPS* stamps)
{
    if (!m_root)
        return false;
    try {
        // A name-field edit whose commit failed goes on, and the paper is not written without it.
        if (!m_host.CommitPendingEdit())
            return false;
        return m_files.WritePrintFile(m_root.get(), path, stamps);
    } catch (const std::exception&) {
        return false;
    }
}

bool CSorelDoc::SavePackage(const std::string& path, std::u16string& cause, PAPER_SAVE_STAMPS* stamps)
{
    PrivateTempFolder temp;
    if (!temp.Valid()) {
        cause = temp.Failure();
        return false;
    }
    const fs::path target(path);
    const std::string printFile = temp.Folder() + target.stem().string() + ".qnp";
    bool saved = false;
    bool written = false;
    {
        // A print file or side file that could not be written into the temporary folder is told
        // as the folder's failure, not as one of the package's own folder.
        const FirstReplacementFailure staging;
        written = WriteFile(printFile);
        if (!written && staging.Error())
            cause = temp.Failure(staging.Error());
    }
    if (written) {
        std::vector<std::string> files{printFile};
        for (const std::string& side : m_root->m_sideFiles)
            if (!side.empty())
                files.push_back(side);
        // The package is written beside its name and put in place whole; a failure says its cause.
        saved = m_files.PackFilesToCabinet(files, FolderOf(path) + "/", target.filename().string(), stamps);
    }
    m_root->DeleteSideFiles();
    std::error_code error;
    fs::remove(printFile, error);
    return saved;
}

bool CSorelDoc::OnSaveDocument(const std::string& path, PAPER_SAVE_STAMPS* stamps)
{
    ShellMessageGroup oneBox;
    WaitCursor wait(m_host);
    if (RefusesName(path, m_package ? PaperWrite::Package : PaperWrite::PrintFile))
        return false;
    // What a crash left of an earlier save of this file is settled before anything else. Whatever
    // stands at the journal's name the save takes over, or refuses with its own cause.
    {
        const PaperReading earlier(path, PaperReading::Purpose::kSettle);
        if (earlier.Result() != InterruptedSave::kNotThisPapers &&
            !SettleEarlierSave(path, earlier, SorelDocText::kSaveFailed))
            return false;
    }
    // A file its owner made read-only is never replaced.
    if (IsReadOnlyFile(path)) {
        Report(std::u16string(SorelDocText::kSaveFailed) + u"\n" + Utf8ToUtf16(path) + SorelDocText::kReadOnlyTarget);
        return false;
    }
    bool saved = false;
    // A save that failed left the paper's files as they were, so the paper still names them: a
    // second try under the same name is no write over a file of the paper.
    RootFileNames written(m_root.get());
    std::u16string cause;
    try {
        saved = m_package ? SavePackage(path, cause, stamps) : WriteFile(path, stamps);
    } catch (const std::exception&) {
        saved = false;
    }
    // Files saved elsewhere meanwhile are no failure: the caller asks what to do with them.
    if (!saved && stamps != nullptr && stamps->changed)
        return false;
    if (!saved) {
        Report(std::u16string(SorelDocText::kSaveFailed) + u"\n" + Utf8ToUtf16(path) + (cause.empty() ? u"" : u"\n") +
               cause);
        return false;
    }
    written.Keep();
    m_modified = false;
    // The paper's side files are now those of this save.
    TellOpenObjectsTheirPaper();
    return true;
}

bool CSorelDoc::DoSave(const std::string& path, bool replace)
{
    ShellMessageGroup oneBox;
    std::string newName = path;
    const bool asked = path.empty();
    enum class SaveKind { Unchanged, Package, Plain } kindChosen = SaveKind::Unchanged;
    if (asked) {
        // The name proposed carries the extension of the type the dialog starts on (the package),
        // so that Save never writes a package under the name of a plain print file.
        newName = m_pathName.empty() && !replace ? std::string() : ProposedName(kDefaultExtension);

        SHELL_REQUEST dialog;
        dialog.kind = ShellRequestKind::SaveFile;
        dialog.title = replace ? SorelDocText::kSaveAsTitle : SorelDocText::kSaveCopyAsTitle;
        dialog.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        dialog.defaultExtension = kDefaultExtension;
        dialog.file = newName;
        dialog.filters = {
            {u"プリントファイル(*." + Utf8ToUtf16(kDefaultExtension) + u")", std::string("*.") + kDefaultExtension},
            {SorelDocText::kHtmlFilter, "*.htm"},
            {SorelDocText::kTextFilter, "*.txt"},
            {SorelDocText::kPlainPrintFileFilter, "*.xml"},
            {SorelDocText::kAllFiles, "*.*"},
        };
        // The dialog starts on the package whatever the paper was opened from: a paper becomes
        // a plain print file with its side files only when that type is chosen.
        dialog.filterIndex = kSaveAsPackageFilter;
        if (!ShellFileDialog(dialog))
            return false;
        newName = dialog.file;
        if (dialog.filterIndex == kSaveAsHtmlFilter)
            return ExportHtml(newName);
        if (dialog.filterIndex == kSaveAsTextFilter)
            return ExportText(newName);
        kindChosen = dialog.filterIndex == kSaveAsPlainFilter ? SaveKind::Plain : SaveKind::Package;
    }

    // A paper's file is the file its link names: a save through a link, to this paper or to
    // another one, replaces that file beside its own side files and lock, and leaves the link.
    // A save onto another of the paper's files would destroy it (the object its side file holds,
    // the lock that keeps other programs out while the paper is saved); onto the paper's own
    // name it is a Save.
    const std::string chosen = newName;
    newName = PaperFileNamedBy(chosen);
    if (!IsSameFile(newName, m_pathName)) {
        const bool plain = kindChosen == SaveKind::Plain || (kindChosen == SaveKind::Unchanged && !m_package);
        if (const std::u16string refusal = SaveAsRefusal(chosen, plain); !refusal.empty()) {
            Report(std::u16string(SorelDocText::kSaveFailed) + u"\n" + refusal);
            return false;
        }
    }

    // The paper's own files are written over only as this window read or last saved them: what
    // another window or program saved there since is asked about first. Another name the user
    // chose in the dialog, which asked before replacing a file, is written whatever it holds.
    const bool ownFiles = !m_pathName.empty() && IsSameFile(newName, m_pathName);
    PAPER_SAVE_STAMPS stamps;
    if (ownFiles)
        stamps.expected = m_paperStamps;

    // Save As writes the kind chosen (a package unless the plain print file was chosen); the
    // kind the paper had comes back if the save fails.
    const bool formerPackage = m_package;
    // Whatever stood at the name (a dangling link too) stays untouched when the save fails.
    std::error_code error;
    const bool existed = fs::exists(fs::symlink_status(newName, error));
    for (;;) {
        if (kindChosen != SaveKind::Unchanged)
            m_package = kindChosen == SaveKind::Package;
        if (OnSaveDocument(newName, &stamps))
            break;
        m_package = formerPackage;
        if (!stamps.changed) {
            // Only a file this save made is removed; a file that was there stays untouched.
            if (asked && !existed)
                fs::remove(newName, error);
            return false;
        }
        // Nothing was written: the files and the window are as they were, whatever is chosen.
        switch (AskAboutChangedPaper(newName)) {
        case CPaperChangedDlg::kOverwrite:
            // Over the files just found; a save that lands meanwhile is asked about again.
            stamps.expected = stamps.found;
            stamps.changed = false;
            continue;
        case CPaperChangedDlg::kSaveAs:
            return DoSave(std::string(), replace);
        default:
            return false;
        }
    }
    // The window goes on with the files this save wrote; a copy saved elsewhere is not its own.
    if (replace || ownFiles)
        m_paperStamps = stamps.saved;
    if (replace)
        SetPathName(newName);
    return true;
}

int CSorelDoc::AskAboutChangedPaper(const std::string& path) const
{
    std::u16string message = SorelDocText::kPaperChanged;
    message.replace(message.find(u"%1"), 2, Utf8ToUtf16(path));
    return m_host.PaperChangedDialog(SorelDocText::kApplicationTitle, message);
}

void CSorelDoc::TellOpenObjectsTheirPaper() const
{
    if (COleDocument* objects = m_host.PaperObjects())
        objects->TellOpenItemsTheirPaper();
}

void CSorelDoc::CloseOpenObjects()
{
    if (COleDocument* objects = m_host.PaperObjects())
        objects->CloseOpenItems();
}

bool CSorelDoc::OnFileSaveHtml()
{
    SHELL_REQUEST dialog;
    dialog.kind = ShellRequestKind::SaveFile;
    dialog.title = SorelDocText::kSaveHtmlTitle;
    dialog.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    dialog.defaultExtension = "htm";
    dialog.file = ProposedHtmlName();
    dialog.filters = {{SorelDocText::kHtmlFilter, "*.htm"}, {SorelDocText::kAllFiles, "*.*"}};
    if (!ShellFileDialog(dialog))
        return false;
    return ExportHtml(dialog.file);
}

std::string CSorelDoc::ProposedName(const std::string& extension) const
{
    if (m_pathName.empty())
        return Utf16ToUtf8(SorelDocText::kUntitled) + "." + extension;
    // Only the file name's last extension goes; a name that starts with its only point keeps it.
    const size_t nameStart = m_pathName.find_last_of('/') + 1;
    const size_t point = m_pathName.find_last_of('.');
    if (point != std::string::npos && point > nameStart)
        return m_pathName.substr(0, point + 1) + extension;
    return m_pathName + "." + extension;
}

bool CSorelDoc::ExportHtml(const std::string& path) { return ExportPage(path, true); }

bool CSorelDoc::ExportText(const std::string& path) { return ExportPage(path, false); }

CPaperFiles CSorelDoc::PaperFiles() const
{
    std::vector<std::string> files{m_pathName};
    std::vector<std::string> saved{m_pathName};
    if (m_root) {
        files.push_back(m_root->m_pathName);
        files.insert(files.end(), m_root->m_sideFiles.begin(), m_root->m_sideFiles.end());
        files.insert(files.end(), m_root->m_extractedFiles.begin(), m_root->m_extractedFiles.end());
        saved.push_back(m_root->m_pathName);
    }
    return CPaperFiles(std::move(files), std::move(saved));
}

std::u16string CSorelDoc::PaperFileRefusal(const std::string& path) const { return PaperFiles().Refusal(path); }

std::u16string CSorelDoc::SaveAsRefusal(const std::string& path, bool plain) const
{
    if (std::u16string refusal = PaperFileRefusal(path); !refusal.empty())
        return refusal;
    if (!plain)
        return {};
    // A print file writes its side files beside the file the name names, under that file's name:
    // where the paper's files bear those names (another extension of the same name), they would
    // be replaced.
    const std::string target = PaperFileNamedBy(path);
    const std::string name = fs::path(target).filename().string();
    const CPaperFiles paperFiles = PaperFiles();
    for (const std::string& file : paperFiles.Files())
        if (IsSideFileNameOf(fs::path(file).filename().string(), name) &&
            IsSameFile(FolderOf(file), FolderOf(target)))
            return PaperFileRefusalOf(file);
    return {};
}

std::u16string CSorelDoc::ExportTargetRefusal(const std::string& path) const
{
    if (std::u16string refusal = PaperFileRefusal(path); !refusal.empty())
        return refusal;
    if (IsReadOnlyFile(path))
        return Utf8ToUtf16(path) + SorelDocText::kReadOnlyTarget;
    return {};
}

std::u16string CSorelDoc::MissingFolderRefusal(const std::string& path)
{
    const std::string folder = FolderOf(path);
    std::error_code error;
    if (fs::is_directory(folder, error))
        return {};
    std::u16string text = SorelDocText::kFolderNotFound;
    text.replace(text.find(u"%1"), 2, Utf8ToUtf16(folder));
    return text;
}

std::u16string CSorelDoc::PictureFolderRefusal(const std::string& page) const
{
    const std::string folder = HtmlImagesFolder(page);
    const CPaperFiles paperFiles = PaperFiles();
    if (std::u16string refusal = paperFiles.Refusal(folder); !refusal.empty())
        return refusal;
    for (const std::string& file : paperFiles.Files())
        if (IsSameFile(FolderOf(file), folder))
            return PaperFileRefusalOf(file);
    // A picture replaces the name it is written under; a name there that is one of the paper's
    // files (a link to one) is refused before anything is written. The folder may hold many
    // pictures and the paper many files: each name is looked up among the paper's files at once.
    const FileIdentitySet identities(paperFiles.Files());
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string path = entry->path().string();
        std::error_code missing;
        const bool paperFile = fs::exists(path, missing)
                                   ? identities.Contains(path) || paperFiles.IsSaveBookkeeping(path)
                                   : paperFiles.Holds(path);
        if (paperFile)
            return PaperFileRefusalOf(path);
    }
    return {};
}

bool CSorelDoc::ExportPage(const std::string& path, bool html)
{
    // What the exporter says of a failure follows the export's own message in one box.
    ShellMessageGroup oneBox;
    WaitCursor wait(m_host);
    if (RefusesName(path, html ? PaperWrite::HtmlPage : PaperWrite::TextFile))
        return false;
    std::u16string refusal = MissingFolderRefusal(path);
    if (refusal.empty())
        refusal = ExportTargetRefusal(path);
    if (refusal.empty() && html)
        refusal = PictureFolderRefusal(path);
    if (!refusal.empty()) {
        Report(std::u16string(SorelDocText::kSaveFailed) + u"\n" + refusal);
        return false;
    }
    PAGE_EXPORT_RESULT result;
    const FirstReplacementFailure writing;
    try {
        if (m_root) {
            if (!m_host.CommitPendingEdit())
                return false;
            result = html ? m_files.ExportHtml(m_root.get(), path) : m_files.ExportText(m_root.get(), path);
        }
    } catch (const std::exception&) {
        result.exported = false;
    }
    if (result.exported)
        return true;
    // The paper could not be written where only the export reads it: the temporary folder is
    // the cause, not the output's own folder.
    if (result.temporaryError) {
        Report(std::u16string(SorelDocText::kSaveFailed) + u"\n" + Utf8ToUtf16(path) + u"\n" +
               TemporaryFolderFailureText(result.temporaryFolder, result.temporaryError));
        return false;
    }
    // An output that could not be written is named with the cause, as a picture that could not
    // be written is: one the user can act on (a full disk, a name too long, a folder that takes no
    // file), a folder or file standing under its name, else the system's reason.
    if (writing.Error())
        Report(std::u16string(SorelDocText::kSaveFailed) + u"\n" + Utf8ToUtf16(path) + u"\n" +
               FileWriteFailureCause(writing.Error()));
    else
        Report(SorelDocText::kSaveFailed);
    return false;
}

bool CSorelDoc::SaveModified()
{
    // What the open servers hold belongs to the paper the question is about.
    CloseOpenObjects();
    if (!m_modified)
        return true;
    std::u16string name = m_pathName.empty() ? m_title : FileNameOf(m_pathName);
    if (name.empty())
        name = SorelDocText::kUntitled;
    std::u16string prompt = SorelDocText::kAskToSave;
    prompt.replace(prompt.find(u"%1"), 2, name);
    switch (ShellMessageBox(prompt, SorelDocText::kApplicationTitle, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return OnFileSave();
    default:
        return true;
    }
}

bool CSorelDoc::OnFileNew()
{
    if (!SaveModified())
        return false;
    SetTitle(SorelDocText::kUntitled);
    return OnNewDocument();
}

bool CSorelDoc::OnFileSave()
{
    return DoSave(m_pathName, true);
}

bool CSorelDoc::OnFileSaveAs()
{
    return DoSave(std::string(), true);
}

bool CSorelDoc::OpenDocumentFile(const std::string& path, bool addToRecentList)
{
    if (!SaveModified())
        return false;
    const bool wasModified = m_modified;
    const std::string paper = PaperFileNamedBy(path);
    if (!OpenPaper(path, paper)) {
        if (!m_modified) {
            m_modified = wasModified;
        } else {
            // The paper was emptied on the way: a new one takes its place.
            m_pathName.clear();
            SetTitle(SorelDocText::kUntitled);
            OnNewDocument();
        }
        return false;
    }
    SetPathName(paper, addToRecentList);
    return true;
}

bool MatchesNativeDocType(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".qnp";
}
