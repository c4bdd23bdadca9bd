// The calls an editing window forwards its keys, wheel and input method to: each editor's
// controller answers them, and the windows' forwarding (ui/view_input.h) asks for no more.
#pragma once

#include <concepts>
#include <string>

template <class Controller>
concept EditorInput = requires(Controller& controller, char16_t ch, int value, bool shift, const std::u16string& text) {
    controller.OnChar(ch);                 // a typed character; 8 and 13 are Backspace and Enter
    controller.OnKeyDown(value, shift);    // a caret or paging key as its Windows virtual key
    { controller.OnCommand(value) } -> std::convertible_to<bool>;  // a menu or key command by its id
    controller.OnMouseWheel(value);        // the wheel's turn, in Qt's angle units
    controller.OnImeComposition(text);     // text the input method committed
    controller.SetPreeditText(text);       // the composition under way, drawn at the caret
};
