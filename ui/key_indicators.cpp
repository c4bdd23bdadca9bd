/*
 * Shows four key-lock indicators as permanent labels at the end of a status bar, one for each row
 * of a table that pairs an id, a text and a member of the key-lock state. A timer polls the key
 * states every quarter second, and Update blanks the label of each key that is off. Each label's
 * minimum width is fixed from its full text, so an empty label keeps its place. Pane looks a label
 * up by the ids in the same table.
 */
#include "ui/key_indicators.h"

#include "platform/keyboard_state.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace {

struct INDICATOR {
    unsigned id;
    const char16_t* text;
    bool KEY_LOCK_STATE::*on;
};

// Row i belongs to m_panes[i] in the constructor, Update and Pane, so the table needs at least as
// many rows as m_panes has slots.
constexpr INDICATOR kIndicators[] = {
    {CKeyIndicatorPanes::kKana, u"ｶﾅ", &KEY_LOCK_STATE::kana},
    {CKeyIndicatorPanes::kCaps, u"CAP", &KEY_LOCK_STATE::caps},
    {CKeyIndicatorPanes::kNum, u"NUM", &KEY_LOCK_STATE::num},
    {CKeyIndicatorPanes::kScroll, u"SCRL", &KEY_LOCK_STATE::scroll},
};

// How often the panes look at the key states while nothing else happens.
constexpr int kIdleMs = 250;

}  // namespace

CKeyIndicatorPanes::CKeyIndicatorPanes(QStatusBar* bar) : QObject(bar)
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        auto* pane = new QLabel(QString::fromUtf16(kIndicators[i].text), bar);
        pane->setObjectName(QString("pane_%1").arg(kIndicators[i].id));
        // The width is taken while the label still shows its text, before Update can blank it.
        pane->setMinimumWidth(pane->sizeHint().width());
        bar->addPermanentWidget(pane);
        m_panes[i] = pane;
    }
    m_idle = new QTimer(this);
    connect(m_idle, &QTimer::timeout, this, &CKeyIndicatorPanes::Update);
    m_idle->start(kIdleMs);
    // The panes are set at once rather than only on the first tick, a quarter second later.
    Update();
}

void CKeyIndicatorPanes::Update()
{
    const KEY_LOCK_STATE state = QueryKeyLocks();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const QString text = state.*kIndicators[i].on ? QString::fromUtf16(kIndicators[i].text) : QString();
        // Only a changed text is set, so a tick with no change in key state leaves the labels
        // alone.
        if (m_panes[i]->text() != text)
            m_panes[i]->setText(text);
    }
}

QLabel* CKeyIndicatorPanes::Pane(unsigned id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (kIndicators[i].id == id)
            return m_panes[i];
    // Null for an id that no row of the table carries.
    return nullptr;
}
