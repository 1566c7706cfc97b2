/*
 * Provides the find bar: a query field, previous, next and close buttons, and a match counter for
 * the open book. Typing emits QueryChanged, which cancels any running search and starts a
 * TTextSearch for the query and its other-script form. The search's Finished answer stores the
 * matches in the document and shows the first one from the current page. Find next and previous
 * then step through the document's matches and wrap at the ends. SetDocument must be called before
 * any search can run; with no document, queries and steps are ignored.
 */
#include "app/view/FindBar.h"

#include "app/library/BookDocument.h"
#include "app/model/PageConversion.h"
#include "common/Gbk.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TFindBar::TFindBar(QWidget* parent)
    : QWidget(parent)
    , EditFind(new QLineEdit(this))
    , BtnFindPrev(new QToolButton(this))
    , BtnFindNext(new QToolButton(this))
    , LblFindCount(new QLabel(this))
    , BtnFindClose(new QToolButton(this))
{
    setObjectName(QStringLiteral("FindBar"));
    EditFind->setObjectName(QStringLiteral("EditFind"));
    BtnFindPrev->setObjectName(QStringLiteral("BtnFindPrev"));
    BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
    LblFindCount->setObjectName(QStringLiteral("LblFindCount"));
    BtnFindClose->setObjectName(QStringLiteral("BtnFindClose"));

    EditFind->setPlaceholderText(QStringLiteral("查找"));
    EditFind->setClearButtonEnabled(true);
    BtnFindPrev->setText(QStringLiteral("上一处"));
    BtnFindPrev->setToolTip(QStringLiteral("上一处 (Shift+F3)"));
    BtnFindNext->setText(QStringLiteral("下一处"));
    BtnFindNext->setToolTip(QStringLiteral("下一处 (F3)"));
    BtnFindClose->setText(QStringLiteral("×"));
    BtnFindClose->setToolTip(QStringLiteral("关闭 (Esc)"));
    BtnFindClose->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(EditFind, 1);
    layout->addWidget(BtnFindPrev);
    layout->addWidget(BtnFindNext);
    layout->addWidget(LblFindCount);
    layout->addWidget(BtnFindClose);

    // A count left over from the previous query would be wrong for the new text, so it is cleared
    // before the new search starts.
    connect(EditFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        LblFindCount->clear();
        emit QueryChanged(text);
    });
    // Lets Enter, Esc and F3 be handled here before the line edit consumes them.
    EditFind->installEventFilter(this);
    connect(BtnFindPrev, &QToolButton::clicked, this, &TFindBar::FindPrevious);
    connect(BtnFindNext, &QToolButton::clicked, this, &TFindBar::FindNext);
    connect(BtnFindClose, &QToolButton::clicked, this, &TFindBar::CloseBar);

    // The worker is parented to the bar, so it is destroyed with it.
    FTextSearch = new TTextSearch(this);
    connect(FTextSearch, &TTextSearch::Finished, this, &TFindBar::TextSearchFinished);
    connect(this, &TFindBar::QueryChanged, this, &TFindBar::FindBarQueryChanged);
    // Buttons and keys only emit signals; these connections route them into FindStep, so every
    // entry point behaves the same way.
    connect(this, &TFindBar::FindNext, this, [this] { FindStep(true); });
    connect(this, &TFindBar::FindPrevious, this, [this] { FindStep(false); });
    connect(this, &TFindBar::Closed, this, &TFindBar::FindBarClosed);
}

namespace
{

// While a conversion is on, a reader types either script and the book's file
// may hold either: the query's other form is searched too.
QString OtherScriptQuery(const QString& query, int mode)
{
    if (mode == ConvertNone)
        return {};
    // The first attempt is simplified. If that leaves the query unchanged, it was probably already
    // simplified, so traditional is tried next; if neither form differs, no second query is
    // searched.
    const QByteArray typed = ToGbk(query);
    QString other = FromGbk(ConvertByMode(typed, ConvertToSimplified));
    if (other == query)
        other = FromGbk(ConvertByMode(typed, ConvertToTraditional));
    return other == query ? QString() : other;
}

} // namespace

void TFindBar::SetDocument(TBookDocument* document)
{
    // Drops every connection from the old document to this bar, so its BookChanged no longer
    // resets the search.
    if (FDocument)
        FDocument->disconnect(this);
    FDocument = document;
    if (document)
        connect(document, &TBookDocument::BookChanged, this, &TFindBar::ResetSearch);
}

void TFindBar::ResetSearch()
{
    FTextSearch->Cancel();
    // Matches belong to one book; the query stays in the bar for Ctrl+F to search the new one.
    hide();
}

void TFindBar::FindBarClosed()
{
    FTextSearch->Cancel();
    if (FDocument)
        FDocument->SetFindMatches({});
    emit Notice(QString());
}

// Cancelling first, before the document check, ensures a search for the old text cannot land after
// the new query is typed.
void TFindBar::FindBarQueryChanged(const QString& query)
{
    FTextSearch->Cancel();
    if (!FDocument)
        return;
    FDocument->SetFindMatches({});
    emit Notice(QString());
    if (query.isEmpty()) {
        // With an empty query, SetCount clears the label rather than showing not found.
        SetCount(-1, 0);
        return;
    }
    if (!FDocument->Source()) {
        // A document without a source cannot be searched, so it is answered at once as a search
        // with no matches, which shows not found.
        TextSearchFinished(query, {});
        return;
    }
    SetSearching();
    FTextSearch->Start(FDocument->Source(), query, OtherScriptQuery(query, FDocument->Script()));
}

void TFindBar::TextSearchFinished(const QString& query, const std::vector<TTextMatch>& matches)
{
    // An answer to a query the user has typed over, or to a closed bar, is stale.
    if (query != Query() || isHidden() || !FDocument)
        return;
    FDocument->SetFindMatches(matches);
    if (matches.empty()) {
        SetCount(-1, 0);
        emit Notice(NotFoundText());
        return;
    }
    // The first match from the page being read, as a reader expects of a search.
    const TPages& pages = FDocument->Pages();
    const int current = FDocument->CurPage() - 1;
    // CurPage is 1-based. When it lies outside the page table, a default TLinePos is the starting
    // point for picking the first match.
    const TLinePos from = current >= 0 && current < int(pages.size()) ? pages.Start(size_t(current)) : TLinePos {};
    ShowMatch(FirstMatchFrom(matches, from));
}

void TFindBar::ShowMatch(int index)
{
    FDocument->ShowFindMatch(index);
    // The document may decline the index; the counter and MatchShown then stay as they were.
    if (FDocument->FindMatchIndex() != index)
        return;
    SetCount(index, int(FDocument->FindMatches().size()));
    const std::vector<TLineHighlight>& lit = FDocument->Highlights();
    if (!lit.empty())
        emit MatchShown(lit.front().Page, lit.front().Line);
}

void TFindBar::FindStep(bool forward)
{
    if (isHidden()) {
        // F3 on a closed bar only opens it; stepping waits for the next press.
        OpenBar();
        return;
    }
    if (!FDocument)
        return;
    // While the search runs its answer shows the first match; a query without one says so again.
    const std::vector<TTextMatch>& matches = FDocument->FindMatches();
    if (matches.empty()) {
        if (!Query().isEmpty() && !FTextSearch->Running())
            emit Notice(NotFoundText());
        return;
    }
    // StepMatch moves one match and may wrap around the end of the book; Wrapped selects the
    // notice telling the reader so.
    const TMatchStep step = StepMatch(matches, FDocument->FindMatchIndex(), forward);
    emit Notice(step.Wrapped ? WrappedText(forward) : QString());
    ShowMatch(step.Index);
}

QString TFindBar::MatchCountText(int index, int count)
{
    // The index shown is 1-based: index 0 of 5 matches reads 第 1 / 5 处.
    return QStringLiteral("第 %1 / %2 处").arg(index + 1).arg(count);
}

QString TFindBar::NotFoundText()
{
    return QStringLiteral("未找到");
}

QString TFindBar::WrappedText(bool forward)
{
    return forward ? QStringLiteral("已到书末，从开头继续查找") : QStringLiteral("已到书首，从末尾继续查找");
}

void TFindBar::OpenBar()
{
    show();
    EditFind->setFocus(Qt::ShortcutFocusReason);
    EditFind->selectAll();
    // Reopened on the query it was closed with: search again from the page being read.
    if (FDocument && !Query().isEmpty() && FDocument->FindMatches().empty() && !FTextSearch->Running())
        FindBarQueryChanged(Query());
}

QString TFindBar::Query() const
{
    return EditFind->text();
}

void TFindBar::SetCount(int index, int count)
{
    // A positive count with a negative index shows only the total, as 共 N 处.
    if (count <= 0)
        LblFindCount->setText(Query().isEmpty() ? QString() : NotFoundText());
    else
        LblFindCount->setText(index >= 0 ? MatchCountText(index, count) : QStringLiteral("共 %1 处").arg(count));
}

void TFindBar::SetSearching()
{
    LblFindCount->setText(QStringLiteral("查找中…"));
}

void TFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        CloseBar();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the query field are intercepted; everything else takes the normal path.
    if (watched != EditFind || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter goes back, as Shift+F3 does.
        if (key->modifiers() & Qt::ShiftModifier)
            emit FindPrevious();
        else
            emit FindNext();
        // Returning true keeps the line edit from also handling the key.
        return true;
    case Qt::Key_Escape:
        CloseBar();
        return true;
    case Qt::Key_F3:
        // The window's own F3 does not reach a text field.
        if (key->modifiers() & Qt::ShiftModifier)
            emit FindPrevious();
        else
            emit FindNext();
        return true;
    default:
        // Other keys go to the line edit for typing.
        return false;
    }
}

void TFindBar::CloseBar()
{
    // Hiding before emitting Closed means any search answer still on its way fails the isHidden
    // check in TextSearchFinished.
    hide();
    emit Closed();
}
