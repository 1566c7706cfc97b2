/*
 * Checks laid-out pages against the book by finding its source lines afresh and walking every
 * display line of every page in order. Each display line is tested for size, position order,
 * contiguity within its source line, matching bytes and a character boundary at its end. The
 * pieces of each source line are joined and compared with that line once the walk moves past it.
 * CheckPageInvariants stops at the first broken rule and returns it as a message, or an empty
 * string if none is broken. PaginateAndCheck lays the text out with a 640 by 16 font and spacing
 * 4, then runs the check.
 */
#include "PageInvariants.h"

#include "common/Gbk.h"

namespace
{

// Character boundaries walked from the start of the line, byte by byte: the
// plain reading of GBK, independent of the pagination's word-wise scan.
std::vector<bool> Boundaries(QByteArrayView line)
{
    // One entry past the end lets the end offset of the last piece be looked up; for "a" followed
    // by D2 BB the boundaries are 0, 1 and 3.
    std::vector<bool> at(size_t(line.size()) + 1, false);
    qsizetype i = 0;
    while (i < line.size()) {
        at[size_t(i)] = true;
        // A lead byte in the last position has no trail byte, so it steps one byte and the end
        // offset stays a boundary.
        i += IsGbkLeadByte(uchar(line[i])) && i + 1 < line.size() ? 2 : 1;
    }
    at[size_t(line.size())] = true;
    return at;
}

QString At(int page, int line)
{
    return QStringLiteral("page %1 line %2: ").arg(page).arg(line);
}

} // namespace

QString CheckPageInvariants(const TTextFile& file, const TPages& pages)
{
    // The source lines as found afresh, not as the pages found them.
    const TSourceText text(file.Text);
    // The position of the last display line checked, so positions can be required to rise
    // strictly; empty before the first line.
    std::optional<TLinePos> previous;
    qsizetype nextSource = 0; // the source line being joined
    QByteArray joined;
    // Boundaries are recomputed only when the walk reaches a new source line, and kept in these
    // two variables until then.
    std::vector<bool> boundary; // of the source line boundaryLine
    qsizetype boundaryLine = -1;
    QByteArrayView source;
    qsizetype sourceIndex = -1;
    // Closes source line nextSource: the pieces joined so far must equal it exactly; then the walk
    // moves to the next line with nothing joined.
    auto finishSource = [&]() -> QString {
        if (nextSource >= text.LineCount())
            return QStringLiteral("more display lines than source lines");
        if (joined != text.Line(nextSource))
            return QStringLiteral("source line %1 does not join back").arg(nextSource);
        ++nextSource;
        joined.clear();
        return {};
    };

    for (int p = 0; p < int(pages.size()); ++p) {
        const TOnePage& page = pages[size_t(p)];
        const int count = page.Lines.count();
        // An empty page or one with more than LinesPerPage lines fails at once, whichever page it
        // is.
        if (count > LinesPerPage || count == 0)
            return QStringLiteral("page %1 has %2 lines").arg(p).arg(count);
        if (p + 1 < int(pages.size()) && count != LinesPerPage)
            return QStringLiteral("page %1 of %2 has only %3 lines").arg(p).arg(pages.size()).arg(count);
        for (int i = 0; i < count; ++i) {
            const TLinePos pos = page.LinePos[size_t(i)];
            const QByteArrayView piece = page.Lines.at(i);
            if (piece.size() > MaxLineBytes)
                return At(p, i) + QStringLiteral("%1 bytes").arg(piece.size());
            if (previous && !(*previous < pos))
                return At(p, i)
                    + QStringLiteral("position %1 after %2").arg(PositionText(pos), PositionText(*previous));
            if (pos.LineIndex < 0 || pos.LineIndex >= text.LineCount())
                return At(p, i) + QStringLiteral("no source line %1").arg(pos.LineIndex);
            // Each source line passed over is closed in turn; a line with no display lines is
            // closed with nothing joined, so it only passes if it is empty.
            while (nextSource < pos.LineIndex)
                if (const QString broken = finishSource(); !broken.isEmpty())
                    return At(p, i) + broken;
            // A line of megabytes is looked up once, not once per display line.
            if (sourceIndex != pos.LineIndex) {
                source = text.Line(pos.LineIndex);
                sourceIndex = pos.LineIndex;
            }
            // The pieces of a source line must follow one another without gap or overlap: the
            // first starts at 0, and each next one starts where the bytes joined so far end.
            if (pos.Offset != joined.size())
                return At(p, i) + QStringLiteral("offset %1, expected %2").arg(pos.Offset).arg(joined.size());
            // The range is checked before slicing, so sliced is never asked for bytes beyond the
            // source line.
            if (pos.Offset + piece.size() > source.size() || source.sliced(pos.Offset, piece.size()) != piece)
                return At(p, i) + QStringLiteral("text differs from its source");
            if (boundaryLine != pos.LineIndex) {
                boundary = Boundaries(source);
                boundaryLine = pos.LineIndex;
            }
            // Only the end needs checking: the start is 0 or the end of the previous piece, which
            // was already checked.
            if (!boundary[size_t(pos.Offset + piece.size())])
                return At(p, i) + QStringLiteral("ends inside a character");
            joined += piece;
            previous = pos;
        }
        // The position lookup finds the page from its first and its last line.
        for (int i : { 0, count - 1 })
            if (FindPageOfPos(pages, PositionText(page.LinePos[size_t(i)])) != p)
                return At(p, i)
                    + QStringLiteral("position lookup gives page %1")
                          .arg(FindPageOfPos(pages, PositionText(page.LinePos[size_t(i)])));
    }
    // The last source line is closed only after the loop; with no pages nothing was joined, and
    // the count check below alone decides.
    if (!pages.empty())
        if (const QString broken = finishSource(); !broken.isEmpty())
            return broken;
    // Every source line must have been reached, so trailing source lines with no display lines are
    // reported here.
    if (nextSource != text.LineCount())
        return QStringLiteral("%1 source lines, %2 laid out").arg(text.LineCount()).arg(nextSource);
    return {};
}

QString PaginateAndCheck(const TTextFile& text)
{
    TLineFont font;
    font.Width = 640;
    font.Height = 16;
    TPages pages;
    int32_t totalChars = 0;
    // The character count is not used by the check.
    BuildPages(pages, text, font, font, 4, totalChars);
    return CheckPageInvariants(text, pages);
}
