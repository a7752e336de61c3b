/*
 * Checks that ComputeFilterStripLayout turns six column widths and a left edge into six places,
 * each starting one unit after the previous one ends.
 */
#include "stock/FilterStripLayout.h"
#include <gtest/gtest.h>
#include <vector>

// GoogleTest uses this overload to print a place readably when a comparison fails.
static void PrintTo(const StripPlace& p, std::ostream* os)
{
    *os << "{left " << p.left << ", width " << p.width << "}";
}

TEST(FilterStripLayout, ControlsFollowTheColumns)
{
    struct Case {
        std::array<int, 6> widths;
        int left;
        // supplier, component, model, warranty, serial, client
        std::array<StripPlace, 6> places;
    };
    // In the first row 10 + 100 + 1 gives 111, then 111 + 80 + 1 gives 192. Zero widths still
    // advance by one, and a negative left edge is kept.
    const std::vector<Case> cases = {
        {{100, 80, 60, 50, 120, 90}, 10,
         {{{10, 100}, {111, 80}, {192, 60}, {253, 50}, {304, 120}, {425, 90}}}},
        {{0, 0, 0, 0, 0, 0}, 0, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}}},
        {{64, 64, 64, 64, 64, 64}, 12, {{{12, 64}, {77, 64}, {142, 64}, {207, 64}, {272, 64}, {337, 64}}}},
        {{1, 2, 3, 4, 5, 6}, -3, {{{-3, 1}, {-1, 2}, {2, 3}, {6, 4}, {11, 5}, {17, 6}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        const FilterStripLayout l = ComputeFilterStripLayout(c.widths, c.left);
        EXPECT_EQ(l.supplier, c.places[0]);
        EXPECT_EQ(l.component, c.places[1]);
        EXPECT_EQ(l.model, c.places[2]);
        EXPECT_EQ(l.warranty, c.places[3]);
        EXPECT_EQ(l.serial, c.places[4]);
        // The progress control shares the serial column's place.
        EXPECT_EQ(l.progress, c.places[4]);
        EXPECT_EQ(l.client, c.places[5]);
    }
}
