// Delta debugging over a list: the shortest sub-list found that still fails as the test says,
// trying ever smaller chunks of the list left out, then single items, until no item can go.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

template <class Item>
std::vector<Item> ShortestFailingList(std::vector<Item> items, const std::function<bool(const std::vector<Item>&)>& fails)
{
    size_t chunks = 2;
    while (items.size() >= 2) {
        const size_t chunk = std::max<size_t>(1, items.size() / chunks);
        bool shortened = false;
        // Each chunk left out in turn; the first list that still fails is kept.
        for (size_t start = 0; start < items.size(); start += chunk) {
            std::vector<Item> without(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(start));
            without.insert(without.end(), items.begin() + static_cast<std::ptrdiff_t>(std::min(start + chunk, items.size())),
                           items.end());
            if (!without.empty() && fails(without)) {
                items = std::move(without);
                chunks = std::max<size_t>(chunks - 1, 2);
                shortened = true;
                break;
            }
        }
        if (shortened)
            continue;
        if (chunk == 1)
            break;
        chunks = std::min(items.size(), chunks * 2);
    }
    return items;
}
