#include "stock/ShiftRange.h"

ShiftRange ComputeShiftRange(std::uint16_t anchor, std::uint16_t clicked, int rowCount)
{
    ShiftRange r;
    r.finalRow = clicked;
    if (rowCount < 1 || clicked < 1 || clicked > rowCount)
        return r;
    const int last = rowCount;
    // The anchor was noted when its entry was added; the list may have been re-read since and be
    // shorter, or the entry may not come from the list at all (row 0). The walk stops at the
    // list's ends instead of toggling the end row over and over, which would add or remove it
    // depending on how far away the anchor lies.
    int row = clicked;
    int a = anchor;
    while (a != clicked) {
        r.toggled.push_back(static_cast<std::uint16_t>(row));
        const int next = a < clicked ? row - 1 : row + 1;
        if (next < 1 || next > last)
            break;
        row = next;
        a += a < clicked ? 1 : -1;
    }
    r.finalRow = static_cast<std::uint16_t>(row);
    return r;
}
