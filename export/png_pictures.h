// The picture files of the HTML export: formula bitmaps and object pictures written as 8-bit
// indexed PNG files, and the reading of an object's side file before it is drawn.
#pragma once

#include "platform/embedding.h"
#include "platform/gdi_objects.h"
#include "platform/win_types.h"

#include <memory>
#include <string>

class LeftoverTemporaries;

enum class OBJECT_SIDE_FILE_STATE {
    Readable,    // an object side file of a sane size
    Unopenable,  // missing or not readable
    Unreadable,  // opens, but is no object side file or too large to be one
};

// What the side file of an embedded object at path holds: its state, and the object read from it
// when the file is readable and its record whole (null for a cut or damaged record).
struct OBJECT_SIDE_FILE {
    OBJECT_SIDE_FILE_STATE state = OBJECT_SIDE_FILE_STATE::Unopenable;
    std::unique_ptr<COleClientItem> item;
};
OBJECT_SIDE_FILE ReadObjectSideFile(const std::string& path);

// What became of a picture file: written; no picture to write (an empty or unreasonably large
// size, a bitmap that cannot be read); or a picture whose file could not be written at its path.
enum class PNG_WRITE_RESULT { Written, NoPicture, NotWritten };

// Each writes its file by replacing what stands at path; leftovers, when given, is the listing of
// path's folder the replacement removes what killed ones left from.
// The bitmap as an indexed PNG file at path.
PNG_WRITE_RESULT WriteBitmapPng(const std::string& path, HBITMAP bitmap, LeftoverTemporaries* leftovers = nullptr);
// An object's picture: a plain frame of its size (1/100 mm, at 96 dots per inch) on white, as
// an indexed PNG file at path; no picture for an empty or unreasonably large size.
PNG_WRITE_RESULT WriteObjectFramePng(const std::string& path, SIZE size, LeftoverTemporaries* leftovers = nullptr);
// An object's picture: the object draws its cached picture on white at its size (1/100 mm, at
// 96 dots per inch) into an indexed PNG file at path. Without an object or a picture that can be
// drawn, its frame. No picture for an empty or unreasonably large size.
PNG_WRITE_RESULT WriteObjectPicturePng(const std::string& path, SIZE size, const COleClientItem* item,
                                       LeftoverTemporaries* leftovers = nullptr);
