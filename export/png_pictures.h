// The picture files of the HTML export: formula bitmaps and object pictures as 8-bit indexed PNG
// files, and the reading of an object's side file before it is drawn.
#pragma once

#include "platform/embedding.h"
#include "platform/gdi_objects.h"
#include "platform/win_types.h"

#include <memory>
#include <string>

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

// Each gives the bytes of an 8-bit indexed PNG file, or none (empty) where there is no picture:
// an empty or unreasonably large size, a bitmap that cannot be read.
// The bitmap's picture.
std::string BitmapPng(HBITMAP bitmap);
// An object's picture: a plain frame of its size (1/100 mm, at 96 dots per inch) on white.
std::string ObjectFramePng(SIZE size);
// An object's picture: the object draws its cached picture on white at its size (1/100 mm, at 96
// dots per inch). Without an object or a picture that can be drawn, its frame.
std::string ObjectPicturePng(SIZE size, const COleClientItem* item);
