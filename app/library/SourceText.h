#pragma once
// The decoded text of the open book, kept beside its pages for the readers
// that need whole source lines (chapter list, search). Shared and never
// changed once made, so a worker thread may read it while the window goes on.

#include "app/model/PageModel.h"
#include "app/model/TextReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

struct TSourceText {
    QByteArray Text;
    std::vector<TSourceLine> Lines;

    qsizetype LineCount() const { return qsizetype(Lines.size()); }
    QByteArrayView Line(qsizetype k) const { return {Text.constData() + Lines[k].Start, Lines[k].Length}; }
};

using TSourceTextPtr = std::shared_ptr<const TSourceText>;

// Takes the lines of text (leaving them empty) and shares its buffer; call
// once the digest is done, before text is dropped.
TSourceTextPtr KeepSourceText(TTextFile& text);

// 0-based index of the page holding source position pos: the last page that
// begins at or before it; -1 when there are no pages.
int PageOfSourcePos(const TPages& pages, TLinePos pos);
inline int PageOfSourceLine(const TPages& pages, int32_t line)
{
    return PageOfSourcePos(pages, {0, line});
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
