// The files that are an open paper's own (or a formula file's), which no output may replace: the
// files it reads, however they are spelt, and what the saves of its saved files keep beside them.
// The save, Save As, the exports and the print of either editor ask it whether they may write a
// name.
#pragma once

#include <string>
#include <vector>

class CPaperFiles {
public:
    // files: the files the paper reads; saved: those among them that its saves replace, beside
    // which they keep their lock file, journal and temporaries. Empty names are left out.
    CPaperFiles(std::vector<std::string> files, std::vector<std::string> saved);

    const std::vector<std::string>& Files() const { return m_files; }
    const std::vector<std::string>& Saved() const { return m_saved; }
    // Whether path, however it is spelt (through a link, a hard link or another spelling of its
    // folder), is one of the files or the bookkeeping of their saves.
    bool Holds(const std::string& path) const;
    // Whether path is the lock file, journal or a temporary of the saves of a saved file.
    bool IsSaveBookkeeping(const std::string& path) const;
    // "<path> はこのプリントのファイルです。" when path is one of the paper's (Holds); empty when
    // an output may be written there.
    std::u16string Refusal(const std::string& path) const;

private:
    std::vector<std::string> m_files;
    std::vector<std::string> m_saved;
};

// The refusal of an output at file, one of a paper's: "<file> はこのプリントのファイルです。".
std::u16string PaperFileRefusalOf(const std::string& file);

// The paper's file (or formula file) a path names, as a full path (the one the title, the
// recent-file list and the next run go by, whatever the working folder): a link standing at the
// path is followed, also through a chain of links, to the file it names, whose folder holds the
// paper's side files, lock and journal, and which a save replaces. A name that no file has yet (a
// dangling link too) is the name itself, in its folder.
std::string PaperFileNamedBy(const std::string& path);
