// The HTML and text export commands: the open paper is written as a print file, with its side
// files, into a private temporary folder made for the command, the exporter reads it and writes
// the output, and the folder is removed, whatever happened, before the command returns.
#pragma once

#include "nodes/render_options.h"

#include <functional>
#include <string>
#include <system_error>

// Writes the paper as a print file at the given path, a temporary file of the export's own;
// false when it cannot, with writeError set when a file could not be written.
using PrintFileWriter = std::function<bool(const std::string& printFile, std::error_code& writeError)>;

// The print file's name for an output file: its name cut at the last "." (unless that is the
// first character), with ".tmp" ("a.b.htm" gives "a.b.tmp").
std::string ExportPrintFileName(const std::string& outputPath);

// How an export through a print file ended: exported only when the print file was written, loaded
// and the page or text saved. A failure for the temporary folder (the folder of its own could not
// be made in it, or the print file or a side file could not be written there) names that folder
// (the system's temporary folder) and the system's reason.
struct PAGE_EXPORT_RESULT {
    bool exported = false;
    std::string temporaryFolder;
    std::error_code temporaryError;
};

// In-text answers and formula pictures come out as the options draw them.
PAGE_EXPORT_RESULT ExportPaperToHtml(const PrintFileWriter& writePrintFile, const std::string& outputPath,
                                     const RENDER_OPTIONS& options);
PAGE_EXPORT_RESULT ExportPaperToText(const PrintFileWriter& writePrintFile, const std::string& outputPath,
                                     const RENDER_OPTIONS& options);
