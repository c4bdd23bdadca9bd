// The lock states of the keyboard that a status bar's indicators show: kana, caps, num and
// scroll lock, read from the window system's keyboard indicators (all off where it has none).
#pragma once

#include <functional>

struct KEY_LOCK_STATE {
    bool kana = false;
    bool caps = false;
    bool num = false;
    bool scroll = false;
    friend bool operator==(const KEY_LOCK_STATE&, const KEY_LOCK_STATE&) = default;
};

// The key states now.
KEY_LOCK_STATE QueryKeyLocks();

// Tests put their own reader in place of the window system's; an empty one restores it. Returns
// the former reader.
using KeyLockReader = std::function<KEY_LOCK_STATE()>;
KeyLockReader SetKeyLockReader(KeyLockReader reader);
