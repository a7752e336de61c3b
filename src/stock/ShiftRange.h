#pragma once
// The rows a Shift-click toggles in the assembly list, worked out before any row is touched.
#include <cstdint>
#include <vector>

struct ShiftRange {
    std::vector<std::uint16_t> toggled;   // record numbers (1 = first row), in toggling order
    std::uint16_t finalRow = 0;           // the row left current
};

// anchor: the row number kept in the assembly list's last entry; clicked: the record number of
// the row just clicked; rowCount: the rows the stock list holds now. Every row from the clicked
// one towards the anchor, the anchor's own row excluded, is toggled, and the anchor's row ends
// current. The same row toggles nothing and keeps the clicked row current.
ShiftRange ComputeShiftRange(std::uint16_t anchor, std::uint16_t clicked, int rowCount);
