/*
 * Serves a page's display lines as views into one shared buffer, with rewritten lines held
 * separately and taking precedence; it also derives page width and height from line metrics and
 * finds which page box holds the view's middle line.
 */
#include "app/model/PageModel.h"

QString PositionText(const TLinePos& pos)
{
    return QString::number(pos.Offset) + u'/' + QString::number(pos.LineIndex);
}

QByteArrayView TPageLines::at(int i) const
{
    // A linear search is enough: only lines rewritten in place are stored here, at most one entry
    // per index.
    for (const auto& [index, text] : FReplaced)
        if (index == i)
            return text;
    return original(i);
}

QByteArrayView TPageLines::original(int i) const
{
    return QByteArrayView(FBuffer.constData() + FStart[i], FLength[i]);
}

int TPageLines::append(qsizetype start, int length)
{
    // The length is kept in one byte; the cutting code clamps piece sizes to 255.
    FStart[FCount] = static_cast<uint32_t>(start);
    FLength[FCount] = static_cast<uint8_t>(length);
    return FCount++;
}

void TPageLines::replace(int i, const QByteArray& text)
{
    for (auto& [index, stored] : FReplaced)
        if (index == i) {
            stored = text;
            return;
        }
    FReplaced.emplace_back(i, text);
}

void TPageLines::clear()
{
    FCount = 0;
    restore();
}

void TPageLines::restore()
{
    // Without its replacements, at() returns the buffer view again for every line.
    FReplaced = {};
    FConversion = 0;
}

int32_t PageWidthFor(const TLineFont& body)
{
    return body.Width + 2 * PageSideMargin + ShadowSize;
}

int32_t PageHeightFor(const TLineFont& body, const TLineFont& second, int secondFontLines, int lineSpacing)
{
    // Example: body height 20, no second-font lines, spacing 4 gives 20*40 + 4*39 + 92 + 92 + 5 =
    // 1145.
    return body.Height * (LinesPerPage - secondFontLines) + second.Height * secondFontLines
        + lineSpacing * (LinesPerPage - 1) + PageTopMargin + PageBottomMargin + ShadowSize;
}

int CurrentPageAt(qint64 middle, qint64 firstTop, qint64 slot, int pageHeight, int pageCount, int previous)
{
    if (pageCount <= 0 || slot <= 0 || middle <= firstTop)
        return previous;
    // Example: firstTop 20, slot 1165, height 1145. A middle of 1200 gives index 1 and top 1185,
    // so it returns page 2. A middle of 1170 gives index 0, but 1170 is not below 20 + 1145, so it
    // returns previous.
    const qint64 index = (middle - firstTop) / slot;
    if (index >= pageCount)
        return previous;
    const qint64 top = firstTop + index * slot;
    if (!(top < middle && middle < top + pageHeight))
        return previous;
    return static_cast<int>(index) + 1;
}
