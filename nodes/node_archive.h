// The node archive: the stream form of the editing nodes, the class sets each program reads, and
// node lists as bytes and on the clipboard (the private format "QN_CF_LIST_CHAR").
//
// Each class writes its own fields first and then its base class's form; the element-node part
// comes last. Records go as blocks: a 32-bit byte count, then the record's image in the Windows
// layout. Stream bytes are untrusted: every block length, count and face name is checked, and a
// bad stream raises CArchiveException with nothing changed and nothing left allocated.
#pragma once

#include "nodes/edit_box.h"
#include "nodes/edit_node.h"
#include "platform/archive.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The programs whose class sets differ: the formula editor lacks the classes of the paper
// (question numbers, points labels, objects, the editors' guarded roots).
enum class NODE_PROGRAM { ProblemEditor, FormulaEditor };

// Adds the base classes and the node classes of the program to the registry.
void RegisterNodeClasses(CRuntimeClassRegistry& registry, NODE_PROGRAM program);

// --- record images
constexpr uint32_t kEditPropertiesImageSize = 272;
constexpr uint32_t kEditLineImageSize = 328;
constexpr uint32_t kLogFontImageSize = 60;

using EditPropertiesImage = std::array<BYTE, kEditPropertiesImageSize>;
using EditLineImage = std::array<BYTE, kEditLineImageSize>;
using LogFontImage = std::array<BYTE, kLogFontImageSize>;

// Images in the Windows layout, padding zero.
// A node's layout record goes with the spare fields it keeps apart, a line record's with its own.
EditPropertiesImage EditPropertiesToImage(const CEditProperties& record, const LAYOUT_SPARE_FIELDS& spare = {});
EditLineImage EditLineToImage(const EDIT_LINE& line);
LogFontImage LogFontToImage(const LOGFONTA& font);
// Records from images; false when a face name in it has no terminating zero or one of the layout
// record's flags does not fit a byte. The image's text metrics are read past: the record holds
// none (record 0) until it is measured.
bool EditPropertiesFromImage(std::span<const BYTE, kEditPropertiesImageSize> image, CEditProperties& record,
                             LAYOUT_SPARE_FIELDS& spare);
bool EditLineFromImage(std::span<const BYTE, kEditLineImageSize> image, EDIT_LINE& line);
bool LogFontFromImage(std::span<const BYTE, kLogFontImageSize> image, LOGFONTA& font);

// The framework's narrow-string form (paths): a length of one byte, or 0xFF and two bytes, or
// 0xFF, 0xFFFF and four bytes; then the bytes. A read length is checked against the stream.
void WriteNarrowString(CArchive& ar, const std::string& text);
std::string ReadNarrowString(CArchive& ar);

// Writes a face name kept as 32 raw bytes, and reads one; a read face without a terminating zero
// raises genericException.
void WriteFaceBytes(CArchive& ar, const char (&face)[LF_FACESIZE]);
void ReadFaceBytes(CArchive& ar, char (&face)[LF_FACESIZE]);

// --- bounds of what a stream may hold
// A size read from a node stream (a font height or width, a node's or line's extent, axis or
// overhang, a line width or spacing, a template's gap or shift) lies within a metre either way,
// as no paper is larger; a place of the last layout, an index or a count within the pages of the
// largest paper. Beyond them the layout's arithmetic would overflow, so a stream holding one is
// malformed; a measure the last layout left is forgotten instead, as the node measures again.
inline constexpr int32_t kMaxStreamedSize = 100000;
inline constexpr int32_t kMaxStreamedPosition = 1 << 28;
// Whether every value lies within ±bound.
bool StreamedValuesWithin(std::initializer_list<int32_t> values, int32_t bound = kMaxStreamedSize);
// Raises genericException unless every value lies within ±bound.
void CheckStreamedValues(CArchive& ar, std::initializer_list<int32_t> values, int32_t bound = kMaxStreamedSize);
// A measure the last layout left, as read: the value within a metre, else 0. Every node read is
// measured again before it is laid out, so one measured past a metre (a formula at a wide letter
// spacing) reads back with the measure forgotten, not refused.
int32_t StreamedMeasure(int32_t value);
// Raises genericException unless every text of the node's own that a print file takes (its text,
// faces, label text, a kept picture's name) is XML text. Node lists are checked whole when read;
// the marks and glyphs a formula template holds beside its children are checked as they are read.
void CheckStreamedTexts(CArchive& ar, const CEditNode& node);
// Raises genericException unless a grid of rows × columns has no negative side and at most
// kMaxStreamedSize cells.
void CheckStreamedGrid(CArchive& ar, int32_t rows, int32_t columns);

// Writes or reads the 32-bit fields a class puts ahead of its base class's form, the base part
// through serializeBase. A read sets the fields only once the base part has read whole, so that a
// damaged stream leaves the node as it was; the fields are counts, flags and sizes, each within
// kMaxStreamedSize.
template <typename SerializeBase>
void SerializeFieldsThenBase(CArchive& ar, std::initializer_list<int32_t*> fields, SerializeBase&& serializeBase)
{
    if (ar.IsStoring()) {
        for (int32_t* field : fields)
            ar << *field;
        serializeBase();
        return;
    }
    std::vector<int32_t> values(fields.size());
    for (int32_t& value : values) {
        ar >> value;
        CheckStreamedValues(ar, {value});
    }
    serializeBase();
    auto value = values.begin();
    for (int32_t* field : fields)
        *field = *value++;
}

// --- node lists: a count, then each node as an object reference, in document order.
void WriteNodeList(CArchive& ar, std::span<CEditNode* const> nodes);
// Reads a node list. Every entry and every node below it must be an editing node; anything else
// raises genericException, and nothing read is kept.
std::vector<std::unique_ptr<CEditNode>> ReadNodeList(CArchive& ar);

// The bytes of a node list, and a node list from bytes, classes looked up in registry (the
// program's registry when null). NodeListFromBytes raises the archive's exception on bad bytes.
std::vector<BYTE> NodeListToBytes(std::span<CEditNode* const> nodes);
std::vector<std::unique_ptr<CEditNode>> NodeListFromBytes(std::span<const BYTE> bytes,
                                                           const CRuntimeClassRegistry* registry = nullptr);

// --- the node clipboard
inline constexpr const char kNodeListClipboardFormatName[] = "QN_CF_LIST_CHAR";

// Puts the nodes on the clipboard under the node-list format; false when the list cannot be
// written (a node refuses, or memory runs out) or the clipboard refuses.
bool CopyNodesToClipboard(std::span<CEditNode* const> nodes);
// Whether the clipboard offers a node list.
bool ClipboardHasNodeList();
// The node list on the clipboard: empty when there is none; raises the archive's exception when
// its bytes are bad (the paste is then abandoned with nothing inserted).
std::vector<std::unique_ptr<CEditNode>> PasteNodesFromClipboard(const CRuntimeClassRegistry* registry = nullptr);
