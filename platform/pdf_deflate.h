// The level at which zlib deflates what asks for its default level in this process: the pages,
// fonts and pictures Qt's PDF engine writes, which names no level and offers no setting.
#pragma once

// zlib's default (6) spends half of a long paper's printing time compressing its pages; level 3
// takes half that time for page streams about a fifth larger. A caller naming a level keeps it.
constexpr int kPdfDeflateLevel = 3;
