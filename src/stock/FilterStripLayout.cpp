/*
 * Places the controls left to right, each one pixel past the end of the one before: from left 10,
 * widths 100 and 80 give lefts 10, 111 and 192.
 */
#include "stock/FilterStripLayout.h"

FilterStripLayout ComputeFilterStripLayout(const std::array<int, 6>& w, int supplierLeft)
{
    // One pixel per column for the grid's column line.
    FilterStripLayout l;
    l.supplier = {supplierLeft, w[0]};
    l.component = {l.supplier.left + w[0] + 1, w[1]};
    l.model = {l.component.left + w[1] + 1, w[2]};
    l.warranty = {l.model.left + w[2] + 1, w[3]};
    l.serial = {l.warranty.left + w[3] + 1, w[4]};
    l.progress = l.serial;
    l.client = {l.serial.left + w[4] + 1, w[5]};
    return l;
}
