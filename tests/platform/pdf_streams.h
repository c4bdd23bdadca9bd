// The deflated streams of a PDF as the file holds them, zlib header first, for the tests that
// read what Qt's PDF engine wrote.
#pragma once

#include <QByteArray>

#include <vector>

inline std::vector<QByteArray> PdfDeflatedStreams(const QByteArray& pdf)
{
    std::vector<QByteArray> streams;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end")
            continue;
        const qsizetype dictionary = pdf.lastIndexOf("<<", at);
        if (dictionary < 0 || !pdf.mid(dictionary, at - dictionary).contains("/FlateDecode"))
            continue;
        const qsizetype start = at + 7;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        streams.push_back(pdf.mid(start, end - start));
    }
    return streams;
}
