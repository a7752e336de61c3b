#include "stock/ShiftRange.h"
#include <gtest/gtest.h>

TEST(ShiftRange, Sequences)
{
    struct Case {
        const char* what;
        std::uint16_t anchor;
        std::uint16_t clicked;
        int rowCount;
        std::vector<std::uint16_t> toggled;
        std::uint16_t finalRow;
    };
    const std::vector<Case> cases = {
        {"clicked below the last entry", 3, 6, 10, {6, 5, 4}, 3},
        {"clicked above the last entry", 6, 3, 10, {3, 4, 5}, 6},
        {"the very row of the last entry", 3, 3, 10, {}, 3},
        {"neighbour below", 5, 6, 10, {6}, 5},
        {"neighbour above", 6, 5, 10, {5}, 6},
        {"up to the first row", 1, 4, 4, {4, 3, 2}, 1},
        {"from the first row down", 4, 1, 4, {1, 2, 3}, 4},
        {"single row list", 1, 1, 1, {}, 1},
        // An entry that did not come from the list (row 0): every row from the clicked one up.
        {"anchor 0", 0, 3, 10, {3, 2, 1}, 1},
        // The list was re-read and is shorter than the anchor: each row to the end toggles once.
        {"anchor beyond the list", 20, 8, 10, {8, 9, 10}, 10},
        {"anchor beyond the list, clicked the last row", 20, 10, 10, {10}, 10},
        {"16-bit top", 65535, 65533, 70000, {65533, 65534}, 65535},
        {"clicked outside the list", 2, 12, 10, {}, 12},
        {"no current row", 2, 0, 10, {}, 0},
        {"empty list", 2, 1, 0, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShiftRange r = ComputeShiftRange(c.anchor, c.clicked, c.rowCount);
        EXPECT_EQ(r.toggled, c.toggled);
        EXPECT_EQ(r.finalRow, c.finalRow);
    }
}
