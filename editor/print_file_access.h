// What the document needs of the print-file format: a new paper from the empty-paper template,
// reading and writing a print file, and packing and extracting a print package. Paths are
// file-system paths (UTF-8). The program binds the print-file library; tests bind a double.
#pragma once

#include "export/export_commands.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

class CEditPrint;
struct PAPER_SAVE_STAMPS;

class IPrintFileAccess {
public:
    virtual ~IPrintFileAccess() = default;

    // A new paper from the empty-paper template of the writing direction.
    virtual bool LoadNewTemplate(CEditPrint* root, bool vertical) = 0;
    // Reads the print file at path into root, which records the path it read; what it tells of
    // the paper names paperPath, the file the teacher opened (the package path came from).
    virtual bool LoadXmlFile(CEditPrint* root, const std::string& path, const std::string& paperPath) = 0;
    // Writes root as a plain print file at path: the root takes the path, its side-file list
    // starts again, the name-field layer and the body are converted and written; the side files
    // land beside path and are listed in the root. The file at path is replaced only when the
    // new one is complete. With stamps, the paper's files at path are written over only when
    // they are those stamps expects (PAPER_SAVE_STAMPS, platform/safe_file.h).
    virtual bool WritePrintFile(CEditPrint* root, const std::string& path, PAPER_SAVE_STAMPS* stamps = nullptr) = 0;
    // Packs the files, in order and under their bare names, into folder + name; the package
    // replaces a former one only when complete, and with stamps only when it is the one stamps
    // expects.
    virtual bool PackFilesToCabinet(const std::vector<std::string>& files, const std::string& folder,
                                    const std::string& name, PAPER_SAVE_STAMPS* stamps = nullptr) = 0;
    // Extracts every file of the package into folder and gives its first file, the print file,
    // in firstFile; false when the package is not one, is damaged or names a file outside the
    // folder, or when a file could not be written into the folder, which writeError then says.
    virtual bool ExtractCabinet(const std::string& cabinet, const std::string& folder, std::string* firstFile,
                                std::error_code& writeError) = 0;
    // The exports that Save As offers besides the package (HTML and text), given the chosen
    // file: whether they were made, and what failed of their temporary folder.
    virtual PAGE_EXPORT_RESULT ExportHtml(CEditPrint* root, const std::string& path) = 0;
    virtual PAGE_EXPORT_RESULT ExportText(CEditPrint* root, const std::string& path) = 0;
};

// The access the program uses: the print-file library's reader, writer and package, and the HTML
// and text exports.
std::unique_ptr<IPrintFileAccess> CreatePrintFileAccess();

// While it stands, keeps the names the root gives its print file and side files, which come back
// when it ends unless Keep was called: a write that does not make its files the paper's (an
// export, a save that failed) leaves the paper naming the files it came from.
class RootFileNames {
public:
    // Null keeps nothing.
    explicit RootFileNames(CEditPrint* root);
    ~RootFileNames();
    RootFileNames(const RootFileNames&) = delete;
    RootFileNames& operator=(const RootFileNames&) = delete;
    // The write made its files the paper's: the root keeps the names it gave them.
    void Keep() { m_root = nullptr; }

private:
    CEditPrint* m_root;
    std::string m_path, m_drive, m_directory, m_fileName, m_extension;
    std::vector<std::string> m_sideFiles;
};
