// The print package over the layer's cabinet archives.
#include "printfile/print_package.h"

#include "platform/cabinet.h"
#include "platform/safe_file.h"
#include "printfile/print_messages.h"

#include <string>
#include <vector>

namespace {

// The file name and extension of a path.
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const CabinetLimits kPaperLimits{kPrintPackageMaxEntries, kPrintPackageMaxBytes};

std::string WithTrailingSlash(const char* folder)
{
    std::string text = folder ? folder : "";
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

}  // namespace

BOOL PackFilesToCabinet(int count, const char* const* files, const char* folder, const char* name)
{
    if (count < 0 || (count > 0 && !files) || !name || !*name)
        return FALSE;
    std::vector<CabinetSource> items;
    for (int i = 0; i < count; ++i) {
        const std::string path = files[i] ? files[i] : "";
        if (path == "+")
            items.push_back(CabinetSource{{}, {}, true});
        else
            items.push_back(CabinetSource{path, FileNameOf(path), false});
    }
    std::string error;
    return WriteCabinetFile(WithTrailingSlash(folder) + name, items, kPrintPackageSetId, &error, kPaperLimits) ? TRUE : FALSE;
}

bool SavePrintPackage(const std::vector<std::string>& files, const std::string& path, PAPER_SAVE_STAMPS* stamps)
{
    const FirstReplacementFailure packing;
    const FileReplacementGroup hold(path, stamps);
    if (ReportSaveRefusal(hold))
        return false;
    std::vector<const char*> list;
    list.reserve(files.size());
    for (const std::string& file : files)
        list.push_back(file.c_str());
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // A lock file that could not be made (a full disk, a name too long) fails the save as a file
    // of the package would.
    if (hold.FirstFailure() || !PackFilesToCabinet(static_cast<int>(list.size()), list.data(), folder.c_str(),
                                                   FileNameOf(path).c_str())) {
        ShowSaveFailureCause(packing.Error());
        return false;
    }
    // Taken while the save still holds the paper, so no other save is among them.
    if (stamps != nullptr)
        stamps->saved = hold.SavedStamps();
    return true;
}

BOOL ExtractCabinet(const char* cabinet, const char* folder, std::string* firstFile, std::error_code* writeError)
{
    if (firstFile)
        firstFile->clear();
    if (!cabinet || !folder)
        return FALSE;
    std::vector<std::string> written;
    std::string error;
    const bool ok = ExtractCabinetFile(cabinet, WithTrailingSlash(folder), &written, &error, kPaperLimits, writeError);
    if (ok && firstFile && !written.empty())
        *firstFile = written.front();
    return ok ? TRUE : FALSE;
}
