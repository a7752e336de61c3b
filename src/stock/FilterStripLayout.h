#pragma once
// Where the controls of the filter strip go so that each one sits over its stock list column.
#include <array>

struct StripPlace {
    int left = 0;
    int width = 0;
    bool operator==(const StripPlace&) const = default;
};

struct FilterStripLayout {
    StripPlace supplier;     // ComboBox1, over column 0
    StripPlace component;    // ComboBox2, column 1
    StripPlace model;        // ComboBox3, column 2
    StripPlace warranty;     // MaskEdit2, column 3
    StripPlace serial;       // MaskEdit1, column 4
    StripPlace progress;     // the serial wait's bar, under the serial box
    StripPlace client;       // ComboBox4, column 5
};

// columnWidths: the widths of stock list columns 0 to 5; supplierLeft: where the supplier
// drop-down already is (it does not move). The other controls keep their top and height.
FilterStripLayout ComputeFilterStripLayout(const std::array<int, 6>& columnWidths, int supplierLeft);
