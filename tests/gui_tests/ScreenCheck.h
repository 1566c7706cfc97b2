#pragma once
// What the reader sees, checked against what should be there: the reading
// area grabbed from the screen, compared with the page rendered anew from the
// book's own file, read by a loader of its own, so a stale picture of another
// book or of another decoding cannot pass.

#include "app/UnitFolvane.h"

#include <string>

struct TShownPage {
    QString Path;
    TEncodingChoice Choice = TEncodingChoice::Auto;
    int Script = 0; // a ConvertMode
    bool Night = false; // in night colours, made here from the day paper
};

// Lets the window finish reading and painting.
void SettleWindow(TFrmFolvane& window);

// Empty when the current page on screen is, pixel for pixel, the page of the
// same number of the expected book; otherwise what differs (the two pictures
// are saved beside the test's temporary files for a look).
std::string CompareReadingArea(TFrmFolvane& window, const TShownPage& expected);
