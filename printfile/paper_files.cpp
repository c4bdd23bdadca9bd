/*
 * Decides whether an output may be written at a path. The constructor keeps the paper's own files
 * and its saved files. Holds compares a path with each file by file identity, then with the save
 * bookkeeping of each saved file, and Refusal turns a held path into the refusal text.
 * PaperFileNamedBy turns any spelling of a name into the full path the paper goes by.
 */
#include "printfile/paper_files.h"

#include "platform/file_identity.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "printfile/print_messages.h"

#include <filesystem>
#include <utility>

CPaperFiles::CPaperFiles(std::vector<std::string> files, std::vector<std::string> saved)
    : m_files(std::move(files)), m_saved(std::move(saved))
{
    // Empty names are dropped here, so Files and Saved never hold one and neither check is ever
    // made against an empty name.
    std::erase(m_files, std::string());
    std::erase(m_saved, std::string());
}

bool CPaperFiles::Holds(const std::string& path) const
{
    for (const std::string& file : m_files)
        if (IsSameFile(path, file))
            return true;
    return IsSaveBookkeeping(path);
}

bool CPaperFiles::IsSaveBookkeeping(const std::string& path) const
{
    for (const std::string& file : m_saved)
        if (IsSaveBookkeepingOf(path, file))
            return true;
    return false;
}

std::u16string CPaperFiles::Refusal(const std::string& path) const
{
    return Holds(path) ? PaperFileRefusalOf(path) : std::u16string();
}

std::u16string PaperFileRefusalOf(const std::string& file) { return Utf8ToUtf16(file) + PrintFileText::kTargetIsThePaper; }

std::string PaperFileNamedBy(const std::string& path)
{
    std::error_code error;
    // weakly_canonical follows links and removes dot segments for the part that exists; if it
    // fails, the name is only made absolute, and if that fails too, the path is returned as given.
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    if (!error)
        return full.string();
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}
