// Fitting a table's columns into the width it stands in, shared by the table's own layout and
// the Word document's tables fitted to their contents.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Column widths whose sum fits the available width: unchanged when they fit (or nothing is
// available); otherwise each column within an even share of the width left to the columns not
// narrower than it keeps its width, and the wider ones share the rest evenly.
template <class Width>
std::vector<Width> FitColumnWidths(const std::vector<Width>& widths, Width available)
{
    double total = 0;
    for (Width width : widths)
        total += static_cast<double>(width);
    if (available <= 0 || total <= static_cast<double>(available))
        return widths;
    // Narrowest first.
    std::vector<size_t> order(widths.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return widths[a] < widths[b]; });
    std::vector<Width> fitted(widths.size());
    Width remaining = available;
    for (size_t k = 0; k < order.size(); ++k) {
        const Width share = remaining / static_cast<Width>(order.size() - k);
        fitted[order[k]] = std::min(widths[order[k]], share);
        remaining -= fitted[order[k]];
    }
    return fitted;
}
