#include "nodes/caret.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"

CCaret::CCaret() { Reset(0); }

void CCaret::Reset(int vertical)
{
    m_anchorNode = nullptr;
    m_anchorAfter = 0;
    m_caretNode = nullptr;
    m_caretAfter = 0;
    m_reserved = 0;
    m_caretKind = 0;
    m_verticalMove = 0;
    m_rememberedX = 0;
    m_ownerValue = 0;
    m_font.SetDefaults();
    m_color.Clear();
    m_border.SetDefaults();
    m_alignment.SetDefaults();
    CDefaultFontTable::Instance().GetDefaultFont(&m_logFont, vertical);
}

void CCaret::ClearSelection()
{
    m_anchorNode = nullptr;
    m_anchorAfter = 0;
}

void CCaret::SetTypingFace(const char* face) { ApplyInstalledFontFace(&m_logFont, face); }

void CCaret::SetPlainTypingFace(const char* face)
{
    SetTypingFace(face);
    m_logFont.lfWeight = 400;
    m_logFont.lfItalic = 0;
    m_logFont.lfUnderline = 0;
    m_logFont.lfStrikeOut = 0;
}
