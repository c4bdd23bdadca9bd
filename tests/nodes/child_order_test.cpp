// A new order of a node's children that runs out of memory at any step: the list, its children and
// the new nodes given stay as they were, the new ones the caller's.
#include "tests/nodes/allocation_failure.h"

#include "base/xml_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

TEST(ChildOrder, ANewOrderThatRunsOutOfMemoryLeavesTheListAndTheNewNodesAsTheyWere)
{
    for (const int kept : {0, 2}) {
        SCOPED_TRACE(kept);
        for (long failAt = 0;; ++failAt) {
            SCOPED_TRACE(failAt);
            CQNXMLNode list(1);
            std::vector<CQNXMLNode*> before;
            for (int i = 0; i < kept; ++i) {
                before.push_back(new CQNXMLNode(2));
                list.AppendChild(before.back());
            }
            auto fresh = std::make_unique<CQNXMLNode>(3);
            std::vector<CQNXMLNode*> order{fresh.get()};
            order.insert(order.end(), before.rbegin(), before.rend());

            allocation::FailAfter(failAt);
            bool failed = false;
            try {
                list.ReplaceChildren(order);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            allocation::Disarm();
            if (!failed) {
                fresh.release();  // the list's now
                ASSERT_EQ(list.GetChildCount(), kept + 1);
                EXPECT_EQ(list.GetChildAt(0), order[0]);
                break;
            }
            EXPECT_EQ(fresh->GetParent(), nullptr);
            ASSERT_EQ(list.GetChildCount(), kept);
            for (int i = 0; i < kept; ++i)
                EXPECT_EQ(list.GetChildAt(i), before[static_cast<size_t>(i)]);
        }
    }
}
