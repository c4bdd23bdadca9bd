// The names of the files a paper keeps beside its print file. A print file holds a side file's
// name as Unicode text; inside the program the name is what the file system holds, its UTF-8
// bytes. Here: finding the side file a print file names, and whether the files that a save or an
// export of a paper makes under a name can be named at all.
#pragma once

#include "base/wide_string.h"

#include <string>
#include <unordered_map>

class CEditPrint;

// The full path of a side file named in a print file, in the folder of the paper; false (and
// the reason in error) for a name that is empty, absolute, has a folder part or is "." or "..",
// so that nothing outside that folder is ever read, listed or deleted.
bool ResolveSideFilePath(const CEditPrint* root, const std::string& name, std::string& path, CStringW& error);

// Finds the side files a paper's print file names. Papers saved by earlier builds of this program
// hold the UTF-8 bytes of each name read as code page 932 ("日本-01.bin" stored as
// "譌･譛ｬ-01.bin"): a name that no file has is looked for among the entries of the paper's folder
// by that reading, and the paper's next save stores the proper name.
class CSideFileFinder {
public:
    // As ResolveSideFilePath, with the earlier reading where the name itself is no file's.
    bool Find(const CEditPrint* root, const std::string& name, std::string& path, CStringW& error);

private:
    // The entry of the folder whose code-page-932 reading is the name, when exactly one has it;
    // the folder is listed once.
    const std::string* EntryReadAs(const std::string& folder, const std::u16string& name);

    std::string m_listedFolder;
    bool m_listed = false;
    std::unordered_map<std::u16string, std::string> m_entriesByReading;  // empty: two entries read alike
};

// What writes files named after a paper: a save as a print file or as a package, or an export.
enum class PaperWrite { PrintFile, Package, HtmlPage, TextFile, WordProcessor };

// Whether every file that the write of root makes under path can be named, so that a write that
// could not name one is refused before anything is written. The name must be UTF-8 text that a
// print file can hold, without control characters; the names made from its stem (the name up to
// its last point) must fit in the 255 bytes of a file name and hold no character that the
// print-file reader refuses (a drive colon or a backslash), nor, in a package, one that Windows
// file names cannot hold. Made from the stem are: the side files ("-NN" and their extension, with
// as many digits as root's pictures or objects need, two at least); a package's print file
// (".qnp"); an export's temporary print file (".tmp") with its side files; and an HTML page's
// pictures folder (".files") with the pictures of its objects ("-NNo.png"). A word processor's
// document only needs a name that is UTF-8 and fits.
bool CanNamePaperFiles(const CEditPrint* root, const std::string& path, PaperWrite write);
