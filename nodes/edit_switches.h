// The application-wide writing direction that the node code reads when it makes new nodes.
#pragma once

// 1 while the paper is in vertical writing; new characters, paragraphs and the caret's typing
// font take the vertical default fonts then. Written by the print-file reader.
extern int CurrentWritingVertical;
