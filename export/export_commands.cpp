/*
 * Runs the HTML and text exports through one template: a print file is written into a new
 * temporary folder, the exporter loads it and saves the output, and the first step that fails
 * returns early with what PAGE_EXPORT_RESULT can report.
 */
#include "export/export_commands.h"

#include "export/export_temp_files.h"
#include "export/html_exporter.h"
#include "export/text_exporter.h"

namespace {

template <typename Exporter, typename Save>
PAGE_EXPORT_RESULT ExportThroughPrintFile(const PrintFileWriter& writePrintFile, const std::string& outputPath,
                                          const RENDER_OPTIONS& options, Save save)
{
    PAGE_EXPORT_RESULT result;
    // With no output path or no writer nothing is made, and the result names no folder and no
    // error.
    if (outputPath.empty() || !writePrintFile)
        return result;
    CExportTempFolder temp;
    // Set before the validity check, so a failure to make the folder still names where it was
    // tried.
    result.temporaryFolder = temp.Base();
    if (!temp.Valid()) {
        result.temporaryError = temp.Error();
        return result;
    }
    const std::string printFile = temp.Folder() + ExportPrintFileName(outputPath);
    if (!writePrintFile(printFile, result.temporaryError))
        return result;
    Exporter exporter;
    exporter.SetRenderOptions(options);
    // A load or save failure leaves temporaryError empty; only the folder and print-file steps
    // fill it.
    if (!exporter.Load(printFile))
        return result;
    // save is a member-function pointer, so one template serves both exporters; its BOOL result
    // becomes a bool by comparison with FALSE.
    result.exported = (exporter.*save)(outputPath, TRUE) != FALSE;
    return result;
}

}  // namespace

std::string ExportPrintFileName(const std::string& outputPath)
{
    return SplitFilePath(outputPath).name + ".tmp";
}

PAGE_EXPORT_RESULT ExportPaperToHtml(const PrintFileWriter& writePrintFile, const std::string& outputPath,
                                     const RENDER_OPTIONS& options)
{
    return ExportThroughPrintFile<CHtmlExporter>(writePrintFile, outputPath, options, &CHtmlExporter::SaveHtml);
}

PAGE_EXPORT_RESULT ExportPaperToText(const PrintFileWriter& writePrintFile, const std::string& outputPath,
                                     const RENDER_OPTIONS& options)
{
    return ExportThroughPrintFile<CTextExporter>(writePrintFile, outputPath, options, &CTextExporter::SaveText);
}
