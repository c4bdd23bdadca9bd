/*
 * Fakes the print-file access on plain files. A print file is three lines: the header QNPRINT, the
 * paper's text in UTF-8 and the bare name of a side file beside it. A package is "MSCF" followed
 * by each file's bare name, size and bytes. WritePrintFile and LoadXmlFile share one layout, as do
 * PackFilesToCabinet and ExtractCabinet, so whatever one writes the other reads back. Loads, packs
 * and exports record their inputs in loaded, packed or exported, and failTemplate,
 * failWriteHalfway and failPack make their step fail.
 */
#include "tests/editor/fake_print_files.h"

#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string ReadWholeFile(const std::string& path)
{
    // Binary mode returns the bytes unchanged, line endings included, so FolderState compares
    // exact content.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FolderState(const std::string& folder)
{
    std::vector<std::string> state;
    // Links are tested before folders because is_directory follows a link, so a link to a folder
    // shows its target rather than "folder".
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        state.push_back(entry.path().filename().string() + ": " +
                        (entry.is_symlink()     ? "-> " + fs::read_symlink(path).string()
                         : entry.is_directory() ? std::string("folder")
                                                : ReadWholeFile(path)));
    }
    // Sorting makes the result independent of the order directory_iterator yields entries.
    std::sort(state.begin(), state.end());
    return state;
}

bool FakePrintFiles::LoadNewTemplate(CEditPrint* root, bool)
{
    // The vertical flag is ignored. The fixed text lets a test tell a new paper from a loaded one.
    if (failTemplate)
        return false;
    root->m_searchInfo = CStringW(u"new paper");
    return true;
}

bool FakePrintFiles::LoadXmlFile(CEditPrint* root, const std::string& path, const std::string&)
{
    // The path is recorded before any check, so loads that fail are listed too.
    loaded.push_back(path);
    std::istringstream in(ReadWholeFile(path));
    std::string header, text, side;
    // A file needs at least the header line and a text line. The side line is optional.
    if (!std::getline(in, header) || header != "QNPRINT" || !std::getline(in, text))
        return false;
    root->SetPathName(path.c_str());
    root->m_searchInfo = CStringW(Utf8ToUtf16(text));
    // The side file must lie beside the print file and carry the same text.
    if (std::getline(in, side) && !side.empty()) {
        // Only the bare side name is stored, so it is resolved against the print file's own
        // folder.
        const std::string sidePath = (fs::path(path).parent_path() / side).string();
        if (ReadWholeFile(sidePath) != "SIDE:" + text)
            return false;
        root->AddExtractedFile(sidePath.c_str());
    }
    return true;
}

bool FakePrintFiles::WritePrintFile(CEditPrint* root, const std::string& path, PAPER_SAVE_STAMPS*)
{
    root->SetPathName(path.c_str());
    root->ClearSideFiles();
    const std::string text = Utf16ToUtf8(root->m_searchInfo.View());
    const fs::path target(path);
    // For example, "/tmp/a.qnp" gives the side name "a0001.bmp" and the side path
    // "/tmp/a0001.bmp", which is what LoadXmlFile resolves back.
    const std::string sideName = target.stem().string() + "0001.bmp";
    const std::string sidePath = (target.parent_path() / sideName).string();
    // The side file is written before the print file. A true result from ReplaceFileSafely counts
    // as failure, as in the negated call below.
    if (ReplaceFileSafely(sidePath, "SIDE:" + text))
        return false;
    root->AddSideFile(sidePath.c_str());
    const std::string bytes = "QNPRINT\n" + text + "\n" + sideName + "\n";
    return !ReplaceFileSafely(path, [&](SafeFileSink& sink) {
        if (!failWriteHalfway)
            return sink.Write(bytes);
        // With failWriteHalfway set, the sink gets the first half of the bytes and the callback
        // reports failure.
        sink.Write(bytes.substr(0, bytes.size() / 2));
        return false;
    });
}

bool FakePrintFiles::PackFilesToCabinet(const std::vector<std::string>& files, const std::string& folder,
                                        const std::string& name, PAPER_SAVE_STAMPS*)
{
    // Cleared first, so a failed pack leaves packed empty.
    packed.clear();
    if (failPack)
        return false;
    std::string bytes = "MSCF";
    for (const std::string& file : files) {
        const std::string content = ReadWholeFile(file);
        const std::string bare = fs::path(file).filename().string();
        packed.push_back(bare);
        bytes += bare + "\n" + std::to_string(content.size()) + "\n" + content;
    }
    // folder and name are joined with no separator, so folder must end with one. A file "a.txt"
    // holding "abc" adds "a.txt\n3\nabc".
    return !ReplaceFileSafely(folder + name, bytes);
}

bool FakePrintFiles::ExtractCabinet(const std::string& cabinet, const std::string& folder, std::string* firstFile,
                                    std::error_code&)
{
    // An empty cabinet of just "MSCF" adds no entries, so firstFile stays empty and the result is
    // false.
    firstFile->clear();
    const std::string bytes = ReadWholeFile(cabinet);
    if (bytes.compare(0, 4, "MSCF") != 0)
        return false;
    // Everything is checked before anything is written.
    std::vector<std::pair<std::string, std::string>> entries;
    size_t at = 4;
    while (at < bytes.size()) {
        const size_t nameEnd = bytes.find('\n', at);
        // A missing name end carries npos into sizeEnd, so one check catches either missing
        // newline.
        const size_t sizeEnd = nameEnd == std::string::npos ? nameEnd : bytes.find('\n', nameEnd + 1);
        if (sizeEnd == std::string::npos)
            return false;
        const std::string name = bytes.substr(at, nameEnd - at);
        const size_t size = std::stoul(bytes.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
        // Trace "MSCFa.txt\n3\nabc": the name ends at 9, the size "3" ends at 11, the content is
        // bytes 12 to 14, and at becomes 15, the length, which ends the loop.
        if (sizeEnd + 1 + size > bytes.size() || name.find('/') != std::string::npos)
            return false;
        entries.emplace_back(name, bytes.substr(sizeEnd + 1, size));
        at = sizeEnd + 1 + size;
    }
    for (const auto& [name, content] : entries)
        WriteWholeFile(folder + name, content);
    // firstFile is the cabinet's first entry, joined with folder the same way as the writes.
    if (!entries.empty())
        *firstFile = folder + entries.front().first;
    return !entries.empty();
}

PAGE_EXPORT_RESULT FakePrintFiles::ExportHtml(CEditPrint*, const std::string& path)
{
    // The fixed content only marks that an export happened. The recorded prefix tells HTML from
    // text.
    exported.push_back("html:" + path);
    WriteWholeFile(path, "<html/>");
    PAGE_EXPORT_RESULT result;
    result.exported = true;
    return result;
}

PAGE_EXPORT_RESULT FakePrintFiles::ExportText(CEditPrint*, const std::string& path)
{
    exported.push_back("text:" + path);
    WriteWholeFile(path, "text");
    PAGE_EXPORT_RESULT result;
    result.exported = true;
    return result;
}
