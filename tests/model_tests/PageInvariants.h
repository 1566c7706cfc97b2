#pragma once
// What every laid-out book must satisfy, whatever bytes it came from. Shared
// by the model tests and the fuzz targets.

#include "app/model/Pagination.h"

#include <QString>

// The first rule the pages break, empty when they keep all: every display
// line at most MaxLineBytes bytes and ending on a character boundary of its
// source line, positions strictly increasing, every page but the last full,
// the display lines of each source line joined giving it back, and the
// position lookup finding the page of each page's first and last line.
QString CheckPageInvariants(const TTextFile& text, const TPages& pages);

// Builds the pages of text with a typical font and checks them.
QString PaginateAndCheck(const TTextFile& text);
