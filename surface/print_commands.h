// The print and preview commands as both editors' views run them: 57607 prints after the print
// dialog, 57608 straight to the default printer, 57609 shows the preview in the window.
#pragma once

#include "platform/printer.h"

#include <functional>

// Whether the id is one of the three.
bool IsPrintCommand(int id);

// What a view brings to the commands: its preparation of the print info (the printer, the page
// range and the print dialog; false when cancelled or there is nothing to print) and its window's
// preview (false when it cannot show one).
struct PRINT_COMMAND_VIEW {
    IPrintView& view;
    std::function<bool(CPrintInfo* info)> prepare;
    std::function<bool(const CPrintInfo& info)> showPreview;
    const char16_t* caption;  // of the message box that says a preview failed
};

// Runs the command of the id through the view; false for an id that is no print command.
bool RunPrintCommand(int id, const PRINT_COMMAND_VIEW& target);
