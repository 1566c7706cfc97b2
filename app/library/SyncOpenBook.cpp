/*
 * Brings the open document in line with the bookmark record stored for its key. Every page's mark
 * is set or cleared from the record's positions. When moveReader is set, the current page and the
 * line in page also move to the record's point and to the stored place.
 */
#include "app/library/SyncOpenBook.h"

#include "app/library/BookDocument.h"
#include "app/model/Pagination.h"
#include "common/FolvaneFun.h"

#include <QSet>

std::optional<TSyncedPlace> ApplySyncedRecord(TBookDocument& document, bool moveReader)
{
    if (!document.IsOpen())
        return std::nullopt;
    const TMarkRead record = ReadBookmarkRecord(document.MarkFile(), document.FileKey());
    if (!record.Ok)
        return std::nullopt;
    const qsizetype caret = record.Value.indexOf(u'^');
    QString marks = caret >= 0 ? record.Value.left(caret) : record.Value;
    QSet<int> marked;
    // NextMarkToken takes one token off the front of marks each pass, so the loop ends once all
    // tokens are used; positions that match no page are skipped.
    while (!marks.isEmpty()) {
        QString token;
        NextMarkToken(marks, token);
        const int index = FindPageOfPos(document.Pages(), token);
        if (index >= 0)
            marked.insert(index);
    }
    for (int i = 0; i < document.PageCount(); ++i)
        document.SetMark(i, marked.contains(i));
    if (!moveReader)
        return std::nullopt;
    // A record with no caret points at the first page (index 0).
    const int page = caret >= 0 ? FindPageOfPos(document.Pages(), record.Value.mid(caret + 1)) : 0;
    if (page < 0)
        return std::nullopt;
    const std::optional<TBookPlace> place = ReadBookPlace(document.PlaceFile(), document.FileKey());
    const int line = place ? place->Line : 0;
    // FindPageOfPos gives a 0-based index, while the document's current page is 1-based.
    document.SetCurPage(page + 1);
    document.SetLineInPage(line);
    return TSyncedPlace { page + 1, line };
}
