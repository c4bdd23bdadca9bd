#include "editor/print_file_access.h"

#include "export/export_commands.h"
#include "nodes/edit_print.h"
#include "platform/heap.h"
#include "platform/shell.h"
#include "printfile/print_messages.h"
#include "printfile/print_package.h"
#include "printfile/print_reader.h"
#include "printfile/print_writer.h"
#include "view/render_settings.h"

namespace {

// The print-file library for reading and writing papers and packing and extracting packages, and
// the HTML and text exports.
class CProgramPrintFileAccess : public IPrintFileAccess {
public:
    CProgramPrintFileAccess()
    {
        // The reader's and writer's own messages go to the program's message boxes.
        SetPrintFileMessageSink([](const CStringW& text) {
            ShellMessageBox(std::u16string(text.View()), u"Tarsel", MB_OK | MB_ICONEXCLAMATION);
        });
    }
    ~CProgramPrintFileAccess() override { SetPrintFileMessageSink({}); }

    bool LoadNewTemplate(CEditPrint* root, bool vertical) override { return ::LoadNewTemplate(root, vertical); }
    bool LoadXmlFile(CEditPrint* root, const std::string& path, const std::string& paperPath) override
    {
        return ::LoadXmlFile(root, path, paperPath);
    }
    bool WritePrintFile(CEditPrint* root, const std::string& path, PAPER_SAVE_STAMPS* stamps) override
    {
        return SavePrintFile(root, path, stamps);
    }
    bool PackFilesToCabinet(const std::vector<std::string>& files, const std::string& folder, const std::string& name,
                            PAPER_SAVE_STAMPS* stamps) override
    {
        const std::string path = folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
        return SavePrintPackage(files, path, stamps);
    }
    bool ExtractCabinet(const std::string& cabinet, const std::string& folder, std::string* firstFile,
                        std::error_code& writeError) override
    {
        return ::ExtractCabinet(cabinet.c_str(), folder.c_str(), firstFile, &writeError);
    }
    PAGE_EXPORT_RESULT ExportHtml(CEditPrint* root, const std::string& path) override
    {
        return Export(root, path, &ExportPaperToHtml);
    }
    PAGE_EXPORT_RESULT ExportText(CEditPrint* root, const std::string& path) override
    {
        return Export(root, path, &ExportPaperToText);
    }

private:
    // The export writes the paper into a temporary folder of its own, which it removes. Writing
    // points the root at the temporary file and its side files; the root gets its own path and
    // side files back, so the paper still names the file it came from.
    static PAGE_EXPORT_RESULT Export(CEditPrint* root, const std::string& path,
                                     PAGE_EXPORT_RESULT (*exportPaper)(const PrintFileWriter&, const std::string&,
                                                                       const RENDER_OPTIONS&))
    {
        if (root == nullptr)
            return {};
        const TreeBuildingHeapScope heap;
        const RootFileNames kept(root);
        // The files only the export reads go to its folder without the save's flushes; the export
        // hides in-text answers as the program's windows do.
        return exportPaper([root](const std::string& printFile, std::error_code& writeError) {
            return WriteTemporaryPrintFile(root, printFile, writeError);
        }, path, ProblemEditorRenderOptions());
    }
};

}  // namespace

RootFileNames::RootFileNames(CEditPrint* root) : m_root(root)
{
    if (m_root == nullptr)
        return;
    m_path = root->m_pathName;
    m_drive = root->m_drive;
    m_directory = root->m_directory;
    m_fileName = root->m_fileName;
    m_extension = root->m_extension;
    m_sideFiles = root->m_sideFiles;
}

RootFileNames::~RootFileNames()
{
    if (m_root == nullptr)
        return;
    m_root->m_pathName.swap(m_path);
    m_root->m_drive.swap(m_drive);
    m_root->m_directory.swap(m_directory);
    m_root->m_fileName.swap(m_fileName);
    m_root->m_extension.swap(m_extension);
    m_root->m_sideFiles.swap(m_sideFiles);
}

std::unique_ptr<IPrintFileAccess> CreatePrintFileAccess()
{
    return std::make_unique<CProgramPrintFileAccess>();
}
