// The key-state indicator panes of a status bar: kana ("ｶﾅ", 0xE706), caps ("CAP", 0xE701), num
// ("NUM", 0xE702) and scroll lock ("SCRL", 0xE703), each showing its text only while its key state
// is on and keeping its width while empty. The panes follow the key states while the program idles.
#pragma once

#include <QObject>

#include <array>

class QLabel;
class QStatusBar;
class QTimer;

class CKeyIndicatorPanes : public QObject {
public:
    static constexpr unsigned kKana = 0xE706, kCaps = 0xE701, kNum = 0xE702, kScroll = 0xE703;

    // Adds the four panes to the end of the bar, which owns them and this object.
    explicit CKeyIndicatorPanes(QStatusBar* bar);
    // Shows each pane's text while its key state is on.
    void Update();
    // The pane of an indicator id, or null.
    QLabel* Pane(unsigned id) const;

private:
    std::array<QLabel*, 4> m_panes{};
    QTimer* m_idle = nullptr;
};
