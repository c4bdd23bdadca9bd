/*
 * Measures and draws node text in one of two ways, chosen by RENDER_OPTIONS::wideTextOut: UTF-16
 * calls, or the text converted by WideToCp932 and passed as bytes. CMeasuringDC picks the context
 * that answers metric questions.
 */
#include "nodes/node_text.h"

#include "base/system_checks.h"
#include "platform/codepage.h"

CMeasuringDC::CMeasuringDC(CDC* dc)
{
    if (dc == nullptr)
        return;
    m_dc = dc->GetAttributeDC() != nullptr ? dc->GetAttributeDC() : dc;
    const DWORD type = m_dc->GetObjectType();
    // A metafile context is swapped for a new screen context, owned by m_screen so that m_dc stays
    // valid while the object lives; if none is made, m_dc ends null.
    if (type == OBJ_METADC || type == OBJ_METAFILE || type == OBJ_ENHMETADC || type == OBJ_ENHMETAFILE) {
        m_screen = CreateScreenDC();
        m_dc = m_screen.get();
    }
}

BOOL GetNodeTextExtent(CDC* dc, const RENDER_OPTIONS& options, const CStringW& text, SIZE* size)
{
    if (options.wideTextOut)
        return dc->GetTextExtentPoint32W(text.c_str(), text.GetLength(), size);
    // The count passed is the byte length of the converted text, not the character count, because
    // one character can become two bytes.
    const std::string bytes = WideToCp932(text.View());
    return dc->GetTextExtentPoint32A(bytes.data(), static_cast<int>(bytes.size()), size);
}

void DrawNodeText(CDC* dc, const RENDER_OPTIONS& options, int x, int y, const CStringW& text)
{
    if (options.wideTextOut) {
        dc->TextOutW(x, y, text.c_str(), text.GetLength());
        return;
    }
    const std::string bytes = WideToCp932(text.View());
    if (OsVersionInfo.dwPlatformId == 1)
        dc->TextOutA(x, y, bytes.data(), static_cast<int>(bytes.size()));
    else
        dc->ExtTextOutA(x, y, ETO_OPAQUE, nullptr, bytes.data(), static_cast<UINT>(bytes.size()), nullptr);
}
