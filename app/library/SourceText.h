#pragma once
// Lookups between the source text of the open book and its pages. The text
// (TSourceText) is shared and never changed once made, so a worker thread
// may read it while the window goes on.

#include "app/model/PageModel.h"
#include "app/model/SourceLines.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

// 0-based index of the page holding source position pos: the last page that
// begins at or before it; -1 when there are no pages.
int PageOfSourcePos(const TPages& pages, TLinePos pos);
inline int PageOfSourceLine(const TPages& pages, int32_t line)
{
    return PageOfSourcePos(pages, { 0, line });
}

// Steps over one character of the working form from position at (below end):
// a lead byte and a byte 0x30..0x39 begin a four-byte character, any other
// lead byte a double-byte one, every other byte is a character itself. A
// character cut by end stops there.
inline qsizetype NextCharEnd(const char* text, qsizetype at, qsizetype end)
{
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x81 || b == 0xFF || at + 1 >= end)
        return at + 1;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const qsizetype width = second >= 0x30 && second <= 0x39 ? 4 : 2;
    return at + width < end ? at + width : end;
}
