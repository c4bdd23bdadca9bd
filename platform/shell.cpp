/*
 * Sends every message box, dialog and help request through one replaceable handler. Without a
 * handler, message text is printed to standard error and the request gets its default answer.
 * While any ShellMessageGroup is open, OK-only message boxes skip the handler and are gathered in
 * shared static state as lead lines and other lines. When the outermost group is destroyed, those
 * lines are merged without repeats and shown as one box. Groups must be destroyed in reverse order
 * of construction, since a single depth counter tracks them.
 */
#include "platform/shell.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

ShellHandler& Handler()
{
    // A function-local static is built on first use, so the handler exists before any static
    // initializer calls in.
    static ShellHandler handler;
    return handler;
}

// The held-back boxes of the open message groups.
struct HeldMessages {
    // Counts open groups; boxes are held back only while it is above zero.
    int depth = 0;
    bool any = false;
    std::u16string caption;
    // The combined box's caption and style come from the first held box, until a lead replaces
    // them.
    UINT style = MB_OK;
    std::vector<std::u16string> lead;
    std::vector<std::u16string> others;
};

HeldMessages& Held()
{
    static HeldMessages held;
    return held;
}

// The text's lines, empty ones left out.
std::vector<std::u16string> LinesOf(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    // Using `<=` makes text ending in a newline yield a final empty piece, which is then dropped;
    // "a\r\nb\n" gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void Hold(const std::u16string& text, const std::u16string& caption, UINT style, bool lead)
{
    HeldMessages& held = Held();
    // A lead always takes over the caption and style; any other box sets them only when nothing is
    // held yet.
    if (!held.any || lead) {
        held.caption = caption;
        held.style = style;
    }
    held.any = true;
    for (std::u16string& line : LinesOf(text))
        (lead ? held.lead : held.others).push_back(std::move(line));
}

bool IsHeldBack(const SHELL_REQUEST& request)
{
    // Masking keeps only the button type, so MB_OK | MB_ICONSTOP is still held back; question
    // boxes always go out at once.
    return Held().depth > 0 && request.kind == ShellRequestKind::MessageBox &&
           (request.style & MB_TYPEMASK) == MB_OK;
}

}  // namespace

ShellHandler SetShellHandler(ShellHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

int ShellDefaultAnswer(const SHELL_REQUEST& request)
{
    if (request.kind != ShellRequestKind::MessageBox)
        return IDCANCEL;
    // For example, MB_YESNOCANCEL (3) falls to the default and returns IDCANCEL, while MB_YESNO
    // returns IDNO.
    switch (request.style & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

int ShellRequest(SHELL_REQUEST& request)
{
    // A held box is answered IDOK at once and never reaches the handler.
    if (IsHeldBack(request)) {
        Hold(request.text, request.caption, request.style, false);
        return IDOK;
    }
    if (Handler())
        return Handler()(request);
    if (request.kind == ShellRequestKind::MessageBox) {
        const std::string text = Utf16ToUtf8(request.text);
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    return ShellDefaultAnswer(request);
}

int ShellMessageBox(const std::u16string& text, const std::u16string& caption, UINT style)
{
    SHELL_REQUEST request;
    request.kind = ShellRequestKind::MessageBox;
    request.text = text;
    request.caption = caption;
    request.style = style;
    return ShellRequest(request);
}

bool ShellFileDialog(SHELL_REQUEST& request)
{
    // The kind is left as the caller set it, such as OpenFile or SaveFile; any answer but IDOK
    // counts as no file chosen.
    return ShellRequest(request) == IDOK;
}

bool ShellPrintDialog(SHELL_REQUEST& request)
{
    request.kind = ShellRequestKind::Print;
    return ShellRequest(request) == IDOK;
}

void ShellShowHelp(const std::string& helpFile, UINT helpCommand, const std::u16string& caption)
{
    std::error_code error;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    if (!std::filesystem::is_regular_file(helpFile, error)) {
        ShellMessageBox(std::u16string(kHelpFileMissing) + u"\n" + Utf8ToUtf16(helpFile), caption,
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SHELL_REQUEST request;
    request.kind = ShellRequestKind::Help;
    request.helpFile = helpFile;
    request.helpCommand = helpCommand;
    ShellRequest(request);
}

void ShellNotice(const std::u16string& text, const std::u16string& caption, UINT style)
{
    SHELL_REQUEST request;
    request.kind = ShellRequestKind::MessageBox;
    request.text = text;
    request.caption = caption;
    // The type bits are forced to OK and the icon bits kept, so inside a group a notice is held
    // like any OK box.
    request.style = (style & ~MB_TYPEMASK) | MB_OK;
    request.modeless = true;
    ShellRequest(request);
}

ShellMessageGroup::ShellMessageGroup() { ++Held().depth; }

ShellMessageGroup::~ShellMessageGroup()
{
    HeldMessages& held = Held();
    if (--held.depth > 0 || !held.any)
        return;
    // The state is cleared before showing, so the next group starts empty even if showing throws.
    HeldMessages taken = std::exchange(held, HeldMessages{});
    // The lead's lines first, then the others; a line said twice is shown once.
    std::vector<std::u16string> lines;
    // Repeats are found by linear search, so each line's first occurrence fixes its place.
    for (const std::vector<std::u16string>* part : {&taken.lead, &taken.others})
        for (const std::u16string& line : *part)
            if (std::find(lines.begin(), lines.end(), line) == lines.end())
                lines.push_back(line);
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += lines[i];
    }
    try {
        ShellMessageBox(text, taken.caption, taken.style);
    } catch (...) {
        // A box that cannot be shown while unwinding is dropped rather than ending the program.
    }
}

void ShellMessageGroup::Lead(const std::u16string& text, const std::u16string& caption, UINT style)
{
    // Outside any group, the lead is shown at once as an ordinary box.
    if (Held().depth > 0)
        Hold(text, caption, style, true);
    else
        ShellMessageBox(text, caption, style);
}
