// Forced into every source by GCC 12 builds. GCC 12 warns of overlapping copies (-Wrestrict)
// inside its own std::string when a literal is put in front of a temporary string, code that
// does not overlap at all (GCC bugs 105329 and 105651). The warning is ignored inside <string>
// alone, where it is false; everywhere else it stays on.
#pragma once
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <string>
#pragma GCC diagnostic pop
