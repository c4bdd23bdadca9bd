#include "printfile/side_file_names.h"

#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/picture_node.h"
#include "platform/codepage.h"
#include "platform/utf8.h"
#include "platform/xml.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace {

// File names may have at most this many bytes.
constexpr size_t kMaxNameBytes = 255;

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The pictures and embedded objects of a paper, placeholders included: a save numbers its side
// files within these counts, passing over the names its placeholders keep.
struct SIDE_FILE_TALLY {
    int pictures = 0;
    int objects = 0;
    size_t longestExtension = 3;
};

void TallySideFiles(const CEditNode* node, SIDE_FILE_TALLY& tally)
{
    if (node == nullptr)
        return;
    if (const auto* picture = dynamic_cast<const CEditGraphic*>(node)) {
        ++tally.pictures;
        std::string extension;
        ImageFormatExtension(extension, picture->GetFormatCode());
        tally.longestExtension = std::max(tally.longestExtension, extension.size());
    } else if (dynamic_cast<const CEditObject*>(node) != nullptr) {
        ++tally.objects;
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        TallySideFiles(node->GetEditChild(i), tally);
}

// The bytes of "-NN": a hyphen and a number of two digits at least.
size_t NumberBytes(int count) { return 1 + std::max<size_t>(2, std::to_string(count).size()); }

// The longest ending that the write adds to the stem of its name.
size_t LongestEnding(const CEditPrint* root, PaperWrite write)
{
    size_t longest = 0;
    if (write == PaperWrite::Package)
        longest = sizeof ".qnp" - 1;
    else if (write == PaperWrite::HtmlPage)
        longest = sizeof ".files" - 1;
    else if (write == PaperWrite::TextFile)
        longest = sizeof ".tmp" - 1;
    if (root == nullptr || write == PaperWrite::WordProcessor)
        return longest;
    SIDE_FILE_TALLY tally;
    TallySideFiles(root, tally);
    if (root->GetNameFieldLayer()->GetChildCount() > 0)
        TallySideFiles(root->GetNameFieldTemplate(), tally);
    // An HTML page's picture takes "_2" before its extension where the page it replaces shows
    // its own name.
    const size_t alternate = write == PaperWrite::HtmlPage ? sizeof "_2" - 1 : 0;
    if (tally.pictures > 0)
        longest = std::max(longest, NumberBytes(tally.pictures) + alternate + 1 + tally.longestExtension);
    if (tally.objects > 0) {
        // An HTML page shows an object as a picture named after its side file, "-NNo.png".
        const size_t ending = write == PaperWrite::HtmlPage ? sizeof "o.png" - 1 : sizeof ".bin" - 1;
        longest = std::max(longest, NumberBytes(tally.objects) + alternate + ending);
    }
    return longest;
}

// The characters besides control characters that the names of the write's files may not hold:
// the print-file reader takes a side file's name with no drive colon or backslash, an HTML page
// names its pictures by a relative address, and a package's names are Windows file names.
std::string_view RefusedCharacters(PaperWrite write)
{
    switch (write) {
    case PaperWrite::Package:
        return "\\:*?\"<>|";
    case PaperWrite::PrintFile:
    case PaperWrite::HtmlPage:
    case PaperWrite::TextFile:
        return "\\:";
    case PaperWrite::WordProcessor:
        break;
    }
    return {};
}

}  // namespace

bool ResolveSideFilePath(const CEditPrint* root, const std::string& name, std::string& path, CStringW& error)
{
    const bool hasFolderPart = name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                               name.find(':') != std::string::npos;
    if (name.empty() || hasFolderPart || name == "." || name == ".." || name.find('\0') != std::string::npos) {
        error = CStringW(u"印刷ファイルが参照するファイル名が正しくありません: ") + CStringW(Utf8ToUtf16(name));
        return false;
    }
    path = root->m_drive + root->m_directory + name;
    return true;
}

bool CSideFileFinder::Find(const CEditPrint* root, const std::string& name, std::string& path, CStringW& error)
{
    if (!ResolveSideFilePath(root, name, path, error))
        return false;
    if (IsAscii(name) || Exists(path))
        return true;
    const std::string folder = root->m_drive + root->m_directory;
    if (const std::string* entry = EntryReadAs(folder, Utf8ToUtf16(name)))
        path = folder + *entry;
    return true;
}

const std::string* CSideFileFinder::EntryReadAs(const std::string& folder, const std::u16string& name)
{
    if (!m_listed || m_listedFolder != folder) {
        m_entriesByReading.clear();
        m_listedFolder = folder;
        m_listed = true;
        if (DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str())) {
            while (const dirent* entry = ::readdir(entries)) {
                const std::string_view entryName = entry->d_name;
                if (IsAscii(entryName))
                    continue;
                const auto [at, added] = m_entriesByReading.emplace(Cp932ToWide(entryName), entryName);
                if (!added)
                    at->second.clear();
            }
            ::closedir(entries);
        }
    }
    const auto found = m_entriesByReading.find(name);
    return found != m_entriesByReading.end() && !found->second.empty() ? &found->second : nullptr;
}

bool CanNamePaperFiles(const CEditPrint* root, const std::string& path, PaperWrite write)
{
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (name.empty() || name.size() > kMaxNameBytes || !IsUtf8Text(name) || !IsXmlText(Utf8ToUtf16(name)))
        return false;
    const std::string_view refused = RefusedCharacters(write);
    const bool holdsRefused = std::any_of(name.begin(), name.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || refused.find(c) != std::string_view::npos;
    });
    if (holdsRefused)
        return false;
    const size_t point = name.rfind('.');
    const size_t stem = point == std::string_view::npos ? name.size() : point;
    return stem + LongestEnding(root, write) <= kMaxNameBytes;
}
