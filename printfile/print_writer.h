// Writing a paper as a print file: the writer skeleton filled with the question-bank data, the
// page geometry, one data element and one xsl:template per question part and text box, saved
// in UTF-16 with a byte-order mark through a temporary file renamed over the target.
#pragma once

#include <string>
#include <system_error>

class CEditPrint;
class CQNXMLNode;
struct PAPER_SAVE_STAMPS;

// Fills and saves the skeleton for root. flow is the fo:flow tree of the root and nameField the
// fo:block-container tree of its name-field template (both from BuildXmlTree, owned by the
// caller; nameField may be null without name fields). The flow is used up: each of its parts is
// emptied once it stands in the document. Rebuilds the root's question-bank records
// and part references on the way. False when the paper cannot be written; the file at path is
// then as it was. With temporaryError the file is a temporary one of the program's own, written
// straight to path without a flush or a rename, and temporaryError receives the system's reason
// when it could not be written.
bool WritePrintXml(CEditPrint* root, CQNXMLNode* flow, const std::string& path, CQNXMLNode* nameField,
                   std::error_code* temporaryError = nullptr);

// The whole save of a plain print file: the root takes path as its own, the side-file
// numbering starts again, the name-field template and the root are converted and written. With
// stamps, the files at path are written over only when they are those stamps expects, and
// stamps gives what it found or, once saved, the new files' stamps (PAPER_SAVE_STAMPS).
bool SavePrintFile(CEditPrint* root, const std::string& path, PAPER_SAVE_STAMPS* stamps = nullptr);

// The paper written as SavePrintFile writes it, for a reader of the program's own that removes
// the files when done (an export, in a folder of its own): the print file and its side files go
// straight to their names, without the save's flushes, renames, journal and lock file. False when
// the paper cannot be written; writeError then holds the system's reason when a file could not
// be, which the caller tells (the writer tells the others).
bool WriteTemporaryPrintFile(CEditPrint* root, const std::string& path, std::error_code& writeError);
