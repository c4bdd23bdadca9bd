// What a print must show of the name fields: each printed page holds the letters its page's name
// field shows; while a field is edited, the letters typed into it, which the edit puts on every
// page that carries a field. The printed letters are read from the PDF by pdftotext.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

class CEditNode;
class CEditPrint;
struct RENDER_OPTIONS;

// Per page that carries a shown name field, the letters the print must show of it: those of the
// field being edited (null: none) when one is, else of the page's own field. Letters are the
// plain characters drawn within the field's page (no formula, kanbun or white space, nothing
// hidden or left out of the layout, no in-text answer while they are hidden), each UTF-16 unit
// of the Basic Multilingual Plane, which the PDF's text carries.
std::map<int, std::u16string> NameFieldLetters(CEditPrint& root, const CEditNode* edited, const RENDER_OPTIONS& options);

// The text of each page of the PDF, as pdftotext reads it; nullopt when pdftotext is missing or
// cannot read the file.
std::optional<std::vector<std::u16string>> PdfPageTexts(const std::string& pdf);

// "" when every page's text holds its letters (as many of each), else the first page that lacks
// one, with the letters missing.
std::string MissingNameFieldLetters(const std::map<int, std::u16string>& letters, const std::vector<std::u16string>& pages);
