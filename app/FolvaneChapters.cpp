// The chapter list beside the page list: found on a worker thread when a book
// is shown, its row following the page being read.

#include "app/UnitFolvane.h"
#include "app/model/PageConversion.h"
#include "app/view/ChapterPanel.h"
#include "common/Gbk.h"

void TFrmFolvane::ResetChapters()
{
    FChapterScan = {};
    FChapterChoices.clear();
    ChapterPanel->Clear();
    // The page list shows a new book unconverted, and so do its chapters.
    ChapterPanel->SetTitleConversion({});
    FChapterScanner->Start(FDocument->Source());
}

void TFrmFolvane::ChapterScannerFinished(const TChapterScan& scan)
{
    FChapterScan = scan;
    FChapterChoices = ChapterChoices(FChapterScan);
    QStringList captions;
    for (const TChapterChoice& choice : FChapterChoices)
        captions << choice.Caption;
    ShowChapters(0);
    ChapterPanel->SetChoices(captions, 0);
}

void TFrmFolvane::ShowChapters(int choice)
{
    if (choice < 0 || choice >= int(FChapterChoices.size()))
        return;
    const TPages& pages = FDocument->Pages();
    std::vector<TChapterRow> rows;
    for (const TChapterHeading& heading : HeadingsOf(FChapterScan, FChapterChoices[size_t(choice)].Rules))
        rows.push_back({ heading.Title, PageOfSourceLine(pages, heading.Line) });
    ChapterPanel->SetChapters(std::move(rows));
    ChapterPanel->SetCurrentPage(FDocument->CurPage() - 1);
}

void TFrmFolvane::ShowCurChapter(int page)
{
    ChapterPanel->SetCurrentPage(page - 1);
}

void TFrmFolvane::ShowChapterConversion(int mode)
{
    if (mode == ConvertNone) {
        ChapterPanel->SetTitleConversion({});
        return;
    }
    ChapterPanel->SetTitleConversion(
        [mode](const QString& title) { return FromGbk(ConvertByMode(ToGbk(title), mode)); });
}
