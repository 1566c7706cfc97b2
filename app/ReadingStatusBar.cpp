/*
 * Builds the status bar from five panes and keeps them in step with a book document through its
 * signals. SetDocument swaps the document and drops every connection from the old one. It routes
 * book, page, chapter and line changes to ShowBook and ShowCurPage. A place that had to be
 * approximated becomes a text in the notice pane. ShowBook fills the encoding and path panes and
 * then calls ShowCurPage, so the progress text never lags behind a newly opened book.
 */
#include "app/ReadingStatusBar.h"

#include "app/StatusPane.h"
#include "app/library/BookDocument.h"

#include <QIcon>
#include <QLocale>

#include <cmath>

TReadingStatusBar::TReadingStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("RzStatusBar1"));
    setFixedHeight(19);
    setSizeGripEnabled(false);
    setStyleSheet(QStringLiteral(
        "QStatusBar { border-top: 1px solid rgb(150,190,215);"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(226,240,246), stop:1 rgb(165,219,245)); }"
        "QStatusBar::item { border: none; }"));
    const QIcon glyph(QStringLiteral(":/icons/small/11.svg"));
    // The pane reads the glyph only inside its constructor, so a local icon is enough.
    RzStatusPane1 = new TStatusPane(QStringLiteral("RzStatusPane1"), &glyph, this);
    RzStatusPane3 = new TStatusPane(QStringLiteral("RzStatusPane3"), nullptr, this);
    RzStatusPaneChapter = new TStatusPane(QStringLiteral("RzStatusPaneChapter"), nullptr, this);
    RzStatusPane2 = new TStatusPane(QStringLiteral("RzStatusPane2"), &glyph, this);
    RzStatusPane4 = new TStatusPane(QStringLiteral("RzStatusPane4"), &glyph, this);
    // The order of addWidget is the order on screen: progress, encoding, chapter, notice, path.
    // Only the path pane gets stretch 1 and takes the remaining width.
    addWidget(RzStatusPane1);
    addWidget(RzStatusPane3);
    addWidget(RzStatusPaneChapter);
    addWidget(RzStatusPane2);
    addWidget(RzStatusPane4, 1);
}

void TReadingStatusBar::SetDocument(TBookDocument* document)
{
    // FDocument is a QPointer, so a document that was already destroyed reads as null and is left
    // alone.
    if (FDocument)
        FDocument->disconnect(this);
    FDocument = document;
    // A null document leaves the panes showing their last texts.
    if (!document)
        return;
    connect(document, &TBookDocument::BookChanged, this, &TReadingStatusBar::ShowBook);
    connect(document, &TBookDocument::CurPageChanged, this, &TReadingStatusBar::ShowCurPage);
    // Chapter and line changes also refresh the page pane, since they too can change the chapter
    // title shown.
    connect(document, &TBookDocument::ChaptersChanged, this, &TReadingStatusBar::ShowCurPage);
    connect(document, &TBookDocument::LineInPageChanged, this, &TReadingStatusBar::ShowCurPage);
    connect(document, &TBookDocument::PlaceApproximated, this,
        [this] { SetNotice(QStringLiteral("这一版删去了上次读到的文字，已转到它之前最近的地方 ")); });
}

QString TReadingStatusBar::StatusText(int curPage, int pageCount, qint64 totalChars)
{
    // The percentage is rounded to the nearest integer: page 2 of 3 gives 66.67, shown as 67. A
    // book with no pages gives 0 instead of dividing by zero.
    const int percent = pageCount > 0 ? static_cast<int>(std::nearbyint(curPage * 100.0 / pageCount)) : 0;
    // QLocale formats the character count with the user's group separators, for example 4800 as
    // 4,800 in an English locale.
    return QString::number(curPage) + u'/' + QString::number(pageCount) + QStringLiteral("页 约")
        + QLocale().toString(qlonglong(totalChars)) + QStringLiteral("字 已读") + QString::number(percent)
        + QStringLiteral("% ");
}

QString TReadingStatusBar::Notice() const
{
    return RzStatusPane2->Caption();
}

void TReadingStatusBar::SetNotice(const QString& text)
{
    RzStatusPane2->SetCaption(text);
}

void TReadingStatusBar::ShowBook()
{
    // ShowBook and ShowCurPage expect FDocument to be set; they are reached only through that
    // document's signals.
    RzStatusPane3->SetCaption(EncodingText(FDocument->Encoding()));
    RzStatusPane4->SetCaption(FDocument->Path());
    ShowCurPage();
}

void TReadingStatusBar::ShowCurPage()
{
    RzStatusPane1->SetCaption(StatusText(FDocument->CurPage(), FDocument->PageCount(), FDocument->TotalChars()));
    const int chapter = FDocument->CurrentChapter();
    // A negative index means no chapter is current and clears the pane. Otherwise the title gets a
    // trailing space, like the other captions.
    RzStatusPaneChapter->SetCaption(
        chapter < 0 ? QString() : FDocument->ChapterTitle(FDocument->Chapters()[size_t(chapter)]) + u' ');
}
