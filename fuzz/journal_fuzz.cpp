// A save's journal beside a paper: any bytes as the journal that the next open of the paper
// settles in a scratch folder. Nothing but the paper's own files and its own temporaries may
// change: every other file of the folder and of a folder beside it stays as it was.
#include "platform/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every entry of a folder with its bytes, or its kind when it is no regular file.
std::map<std::string, std::string> StateOf(const fs::path& folder)
{
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto status = fs::symlink_status(entry.path());
        std::string& content = state[entry.path().filename().string()];
        if (fs::is_regular_file(status)) {
            std::ifstream in(entry.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            content = "<" + std::to_string(static_cast<int>(status.type())) + ">";
        }
    }
    return state;
}

// The paper's own names, judged loosely: its print file, anything named after its name without
// extension, its temporaries, its journal and its lock.
bool IsPapersOwn(const std::string& name)
{
    return name.rfind("paper-", 0) == 0 ? name != "paper-01.xml"
                                         : name == "paper.xml" || name.rfind(".~tmp-paper.xml.", 0) == 0 ||
                                               name == ".~journal-paper.xml" || name == ".~lock-paper.xml";
}

// A folder of the run's own, removed when the run ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string folder = (fs::temp_directory_path() / "journal-fuzz-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        m_path = folder;
    }
    ~ScratchFolder()
    {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

const fs::path& Scratch()
{
    static const ScratchFolder scratch;
    return scratch.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path folder = Scratch() / "paper";
    const fs::path sibling = Scratch() / "sibling";
    fs::remove_all(folder);
    fs::remove_all(sibling);
    fs::create_directories(folder);
    fs::create_directories(sibling);
    for (const char* name : {"paper.xml", "paper-01.bin", "paper-02.png", "paper-01.xml", "other.xml", "other-01.bin",
                             "notes.txt", ".~tmp-paper.xml.0000000000000001", ".~tmp-paper.xml.0000000000000002",
                             ".~tmp-other.xml.0000000000000001", ".~tmp+paper.xml.0000000000000001", ".~tmp1-1"})
        Write(folder / name, name);
    Write(folder / ".~tmp-paper.xml.0000000000000003", "");
    Write(sibling / "paper.xml", "sibling");
    Write(folder / ".~journal-paper.xml", std::string(reinterpret_cast<const char*>(data), size));

    const auto before = StateOf(folder);
    const auto siblingBefore = StateOf(sibling);
    FinishInterruptedReplacement((folder / "paper.xml").string());
    const auto after = StateOf(folder);
    for (const auto& [name, content] : before)
        if (!IsPapersOwn(name) && (after.count(name) == 0 || after.at(name) != content))
            std::abort();
    for (const auto& entry : after)
        if (!IsPapersOwn(entry.first) && before.count(entry.first) == 0)
            std::abort();
    if (StateOf(sibling) != siblingBefore)
        std::abort();
    return 0;
}
