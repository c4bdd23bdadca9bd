// What one XSLT transformation may do before it is refused. A print file carries its own
// stylesheet, and one that calls itself twice per level keeps its result shallow while its work
// doubles with every level, as one that doubles a string at each level keeps its work small
// while its memory doubles; these bounds end either with a clear error instead.
#pragma once

#include <cstddef>

struct XML_TRANSFORM_BOUNDS {
    unsigned long instructions;  // instructions of the stylesheet carried out
    unsigned long xpathSteps;    // steps of its XPath expressions evaluated
    unsigned long nodes;         // nodes made: result, variables and temporary trees alike
    size_t bytes;                // memory held by the libraries at once, counted on the thread
};

// The bounds every transformation runs within. A paper of 1,280 pages carries out about 380,000
// instructions and 1.3 million XPath steps, makes about 1.1 million nodes and holds at most about
// 110 MiB; the bounds lie well above that. Tests may lower them.
XML_TRANSFORM_BOUNDS& XmlTransformBounds();
