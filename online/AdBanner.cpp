/*
 * Runs the tool-bar advertisement banner on the window's thread. Start arms a one-second single
 * shot; its handler aligns the controls to the right end, reads the stored list, shows the first
 * text entry and the first picture entry, and may start the single list fetch of the run. TimerAD
 * then steps FAdIndex through the list every ten seconds. List fetches, picture downloads and
 * picture decodes run in threads kept in FThreads and report back through queued connections,
 * whose handlers check the list again because it may have changed meanwhile. An event filter on
 * the controls paints the panel frame, follows tool-bar resizes and turns left-button releases
 * into opened links.
 */
#include "online/AdBanner.h"

#include "app/view/PlainToolTip.h"
#include "online/AdPicture.h"
#include "online/AdPictureThread.h"
#include "online/UpgraderThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <qdrawutil.h>

namespace
{

// The host that serves the product's list; a build may point elsewhere with QUILLMERE_AD_URL.
constexpr char ProductAdHost[] = "http://ad.quillmere.example";
// Appended to the product host by DefaultAdListURL; unused when the build defines its own full
// address.
constexpr char AdListPath[] = "/AD/AD004.txt";

// ShowDelayMs is the wait between Start and the first showing; RotationMs is the step of TimerAD.
constexpr int ShowDelayMs = 1000;
constexpr int RotationMs = 10000;
// Pixels between the tool bar's right end and the controls; AdPanelRect uses the same gap.
// LabelTop is the y of both labels.
constexpr int RightGap = 8;
constexpr int LabelTop = 3;

// An unset property reads as 0, so a control never tagged would claim entry 0 as shown; the
// constructor therefore tags ImageAD -1 first.
int Tag(const QObject* control)
{
    return control->property("Tag").toInt();
}

void SetTag(QObject* control, int tag)
{
    control->setProperty("Tag", tag);
}

// Only a left-button release that lands inside the control counts, so pressing and then dragging
// off the control opens nothing.
bool IsClick(QEvent* event, QWidget* control)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && control->rect().contains(mouse->position().toPoint());
}

} // namespace

QString DefaultAdListURL()
{
#ifdef QUILLMERE_AD_URL
    return QString::fromUtf8(QUILLMERE_AD_URL);
#else
    return QString::fromLatin1(ProductAdHost) + QLatin1String(AdListPath);
#endif
}

// PanelAD must be non-null, since its parent becomes FTopPanel here. A null clock means the system
// clock. FSupDir gets exactly one trailing "/", so "Sup" and "Sup/" both give "Sup/".
TAdBanner::TAdBanner(const TAdControls& controls, const QString& listURL, const QString& supDir,
    std::shared_ptr<const TAdClock> clock, TOpenURL openURL, TOfferStartPage offerStartPage, QObject* parent)
    : QObject(parent)
    , PanelAD(controls.PanelAD)
    , ImageAD(controls.ImageAD)
    , RzURLLabelAD(controls.RzURLLabelAD)
    , LabelAD(controls.LabelAD)
    , FTopPanel(controls.PanelAD->parentWidget())
    , FListURL(listURL)
    , FSupDir(QDir::cleanPath(supDir) + QLatin1Char('/'))
    , FClock(clock ? std::move(clock) : std::make_shared<TSystemAdClock>())
    , FOpenURL(std::move(openURL))
    , FOfferStartPage(std::move(offerStartPage))
{
    TimerAD = new QTimer(this);
    TimerAD->setObjectName(QStringLiteral("TimerAD"));
    TimerAD->setInterval(RotationMs);
    connect(TimerAD, &QTimer::timeout, this, &TAdBanner::TimerADTimer);
    TimerADShow = new QTimer(this);
    TimerADShow->setObjectName(QStringLiteral("TimerADShow"));
    TimerADShow->setInterval(ShowDelayMs);
    TimerADShow->setSingleShot(true);
    connect(TimerADShow, &QTimer::timeout, this, &TAdBanner::TimerADShowTimer);

    // The picture keeps its own size inside the frame; a large one shows its top left part.
    ImageAD->setScaledContents(false);
    ImageAD->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageAD->setGeometry(1, 1, PanelAD->width() - 2, PanelAD->height() - 2);
    // The picture takes the link label's cursor so that both look clickable.
    ImageAD->setCursor(RzURLLabelAD->cursor());
    SetTag(ImageAD, -1);
    // The link label is drawn in the highlight colour.
    QPalette linkPalette = RzURLLabelAD->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Highlight));
    RzURLLabelAD->setPalette(linkPalette);
    // Each label is sized to its design-time text and moved to LabelTop; SetLabelText later keeps
    // the right edge found here.
    for (QLabel* label : { RzURLLabelAD.data(), LabelAD.data() }) {
        // The list comes from the network: markup in it must not load pictures or files.
        label->setTextFormat(Qt::PlainText);
        label->adjustSize();
        label->move(label->x(), LabelTop);
    }

    // FTopPanel is watched only for resizes; it is absent when PanelAD had no parent.
    PanelAD->installEventFilter(this);
    ImageAD->installEventFilter(this);
    RzURLLabelAD->installEventFilter(this);
    LabelAD->installEventFilter(this);
    if (FTopPanel)
        FTopPanel->installEventFilter(this);
}

// The download threads are children of the banner and are deleted with it, so each must have ended
// first.
TAdBanner::~TAdBanner()
{
    CancelDownloads();
}

void TAdBanner::Start()
{
    TimerADShow->start();
}

QString TAdBanner::ListFileName() const
{
    return FSupDir + QStringLiteral("Ad.his");
}

// Each control goes to x = top width − own width − RightGap; with a 800-pixel bar, a 170-pixel
// panel lands at 622. This runs before any text is set, so SetLabelText grows labels leftwards
// from this edge.
void TAdBanner::TimerADShowTimer()
{
    TimerADShow->stop();
    const int topWidth = FTopPanel ? FTopPanel->width() : 0;
    for (QWidget* control :
        { PanelAD.data(), static_cast<QWidget*>(LabelAD.data()), static_cast<QWidget*>(RzURLLabelAD.data()) })
        control->move(topWidth - control->width() - RightGap, control->y());
    LoadAdList();
    ShowFirstTextAd();
    ShowFirstPicAd();
    CheckAdUpdate();
}

// A missing or unreadable file leaves an empty list.
void TAdBanner::LoadAdList()
{
    // A folder that cannot be made leaves the banner empty; the reader works on.
    QDir().mkpath(FSupDir);
    FAdList.clear();
    QFile file(ListFileName());
    if (file.open(QIODevice::ReadOnly))
        FAdList = ParseAdList(file.readAll());
    // The next rotation step comes a full interval after a new list.
    TimerAD->stop();
    TimerAD->start();
}

// Kinds 1 and 3 share the text line, so showing one hides the other. Returns true when the entry
// is shown or its decode is running or queued; out-of-range indexes and other kinds give false.
bool TAdBanner::ShowAd(int index)
{
    if (index < 0 || index >= FAdList.size())
        return false;
    const TADRec rec = FAdList[index];
    switch (rec.Kind) {
    case 1:
        LabelAD->hide();
        SetLabelText(RzURLLabelAD, rec.Text);
        RzURLLabelAD->setToolTip(PlainToolTip(rec.Hint));
        FURLLabelLink = rec.Link;
        RzURLLabelAD->show();
        return true;
    case 3:
        RzURLLabelAD->hide();
        SetLabelText(LabelAD, rec.Text);
        LabelAD->setToolTip(PlainToolTip(rec.Hint));
        FAdLabelLink = rec.Link;
        LabelAD->show();
        return true;
    case 2:
        return ShowPicture(index, rec);
    default:
        return false;
    }
}

// A missing file clears the tag and starts a download; WMAdPicReady calls ShowAd again once it is
// saved. Only one decode runs: while it does, FWantedPic just records the latest request. The size
// passed is the panel's inner area for the largest allowed picture, one frame pixel off each side.
bool TAdBanner::ShowPicture(int index, const TADRec& rec)
{
    // A name from the network never reaches outside "Sup".
    if (!IsPlainPicFile(rec.PicFile))
        return false;
    const QString fileName = FSupDir + rec.PicFile;
    if (!QFileInfo::exists(fileName)) {
        SetTag(ImageAD, -1);
        StartPicDownload(index, rec, fileName);
        return false;
    }
    if (index == Tag(ImageAD))
        return true;
    // Decoding may take long for a large or hostile picture: never on the window's thread.
    FWantedPic = index;
    if (FPicDecode && !FPicDecode->isFinished())
        return true;
    auto* thread = new TAdPictureThread(
        fileName, index, AdPanelRect({ MaxAdPictureSide, MaxAdPictureSide }, 0).size() - QSize(2, 2), this);
    connect(thread, &TAdPictureThread::AdPicDecoded, this, &TAdBanner::WMAdPicDecoded, Qt::QueuedConnection);
    // Another entry asked for meanwhile is decoded next.
    connect(thread, &QThread::finished, this, [this, index] {
        if (FWantedPic >= 0 && FWantedPic != index && FWantedPic != Tag(ImageAD))
            ShowAd(FWantedPic);
    });
    FPicDecode = thread;
    Track(thread);
    thread->start();
    return true;
}

// The panel is sized from the full picture size, so a picture wider or taller than the band gets
// the largest panel and shows its top-left part. The tag is set last, so a later ShowPicture for
// this entry returns at once.
void TAdBanner::WMAdPicDecoded(int index, const QString& fileName, const QImage& shown, QSize fullSize)
{
    // The list or the entry on show may have changed while the picture was decoded.
    const bool current = index == FWantedPic && index >= 0 && index < FAdList.size() && FAdList[index].Kind == 2
        && FSupDir + FAdList[index].PicFile == fileName;
    if (!current)
        return;
    const TADRec& rec = FAdList[index];
    // Taken only with a picture that loaded, so a click opens the link of what is on show.
    FAdPicLink = rec.Link;
    ImageAD->setPixmap(QPixmap::fromImage(shown));
    const int topWidth = FTopPanel ? FTopPanel->width() : 0;
    const QRect panel = AdPanelRect(fullSize, topWidth);
    PanelAD->setGeometry(panel);
    ImageAD->setGeometry(1, 1, panel.width() - 2, panel.height() - 2);
    ImageAD->setToolTip(PlainToolTip(rec.Hint));
    PanelAD->show();
    SetTag(ImageAD, index);
}

// An entry whose address is not http or https never downloads and never shows. FPicDownloads keeps
// one download per target file; entries whose threads were deleted are pruned in Track.
void TAdBanner::StartPicDownload(int index, const TADRec& rec, const QString& fileName)
{
    if (!IsWebLink(rec.PicURL))
        return;
    const QPointer<TGetPicThread> running = FPicDownloads.value(fileName);
    if (running && !running->isFinished())
        return;
    auto* thread = new TGetPicThread(rec.PicURL, fileName, index, FLimits, this);
    connect(thread, &TGetPicThread::AdPicReady, this, &TAdBanner::WMAdPicReady, Qt::QueuedConnection);
    FPicDownloads.insert(fileName, thread);
    Track(thread);
    thread->start();
}

// Kinds 1 and 3 both count as text; returns -1 when no entry matches.
int TAdBanner::FirstAdOfKind(bool picture) const
{
    for (int i = 0; i < FAdList.size(); ++i) {
        const int kind = FAdList[i].Kind;
        if (picture ? kind == 2 : (kind == 1 || kind == 3))
            return i;
    }
    return -1;
}

bool TAdBanner::ShowFirstTextAd()
{
    const int index = FirstAdOfKind(false);
    return index >= 0 && ShowAd(index);
}

bool TAdBanner::ShowFirstPicAd()
{
    const int index = FirstAdOfKind(true);
    return index >= 0 && ShowAd(index);
}

// At most one fetch a run, even if it fails. The held version from the stored header goes to the
// thread with the list address.
void TAdBanner::CheckAdUpdate()
{
    if (FListFetchStarted)
        return;
    QByteArray stored;
    QFile file(ListFileName());
    if (file.open(QIODevice::ReadOnly))
        stored = file.readAll();
    const TAdHeader header = ParseAdHeader(stored, QLocale());
    if (!IsAdListDue(header, FClock->Now()))
        return;
    FListFetchStarted = true;
    auto* thread = new TADThread(FListURL, header.Version, ListFileName(), FLimits, QLocale(), FClock, this);
    connect(thread, &TADThread::AdListReady, this, &TAdBanner::WMAdListReady, Qt::QueuedConnection);
    Track(thread);
    thread->start();
}

// FAdIndex starts at 0, whose entry the first-entry calls usually showed, so the first tick shows
// entry 1; with three entries the ticks show 1, 2, 0, 1. Each entry replaces only the control of
// its own kind.
void TAdBanner::TimerADTimer()
{
    ++FAdIndex;
    if (FAdIndex >= FAdList.size())
        FAdIndex = 0;
    if (!FAdList.isEmpty())
        ShowAd(FAdIndex);
}

// A fetch that stored nothing leaves the shown list alone. The tag is cleared because the same
// index may now name a different picture.
void TAdBanner::WMAdListReady()
{
    if (!QFileInfo::exists(ListFileName()))
        return;
    LoadAdList();
    SetTag(ImageAD, -1);
    ShowFirstTextAd();
    ShowFirstPicAd();
}

// The list may have been reloaded since the download began.
void TAdBanner::WMAdPicReady(int index)
{
    if (index >= 0 && index < FAdList.size())
        ShowAd(index);
}

// The picture and the link label open their links; the plain label only offers its link as the
// start page.
void TAdBanner::ImageADClick()
{
    if (IsWebLink(FAdPicLink))
        FOpenURL(FAdPicLink.trimmed());
}

void TAdBanner::LabelADClick()
{
    if (IsWebLink(FAdLabelLink))
        FOfferStartPage(FAdLabelLink.trimmed());
}

void TAdBanner::RzURLLabelADClick()
{
    if (IsWebLink(FURLLabelLink))
        FOpenURL(FURLLabelLink.trimmed());
}

// Each tracked thread deletes itself when it ends, turning its guarded pointers null; those are
// dropped here, so both lists hold only threads not yet deleted.
void TAdBanner::Track(QThread* thread)
{
    FThreads.removeAll(nullptr);
    for (auto it = FPicDownloads.begin(); it != FPicDownloads.end();)
        it = it.value() ? std::next(it) : FPicDownloads.erase(it);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    FThreads.append(thread);
}

int TAdBanner::RunningDownloads() const
{
    int running = 0;
    for (const QPointer<QThread>& thread : FThreads)
        running += thread && !thread->isFinished() ? 1 : 0;
    return running;
}

// Every thread is asked to stop before any is waited for, so they wind down together instead of
// one after another.
void TAdBanner::CancelDownloads()
{
    for (const QPointer<QThread>& thread : std::as_const(FThreads)) {
        if (thread)
            thread->requestInterruption();
    }
    // A stopped download returns within a few milliseconds: nothing waits on the network here.
    for (const QPointer<QThread>& thread : std::as_const(FThreads)) {
        if (thread)
            thread->wait();
    }
}

// Keeps the right edge fixed: with x 600 and width 100 (right 700), a text 150 wide moves the
// label to x 550.
void TAdBanner::SetLabelText(QLabel* label, const QString& text)
{
    const int right = label->x() + label->width();
    label->setText(text);
    label->adjustSize();
    label->move(right - label->width(), label->y());
}

// A tool bar grown from 800 to 900 pixels moves every control 100 pixels right.
void TAdBanner::KeepRightEdges(int widthChange)
{
    for (QWidget* control :
        { PanelAD.data(), static_cast<QWidget*>(LabelAD.data()), static_cast<QWidget*>(RzURLLabelAD.data()) })
        control->move(control->x() + widthChange, control->y());
}

void TAdBanner::PaintPanelFrame()
{
    QPainter painter(PanelAD);
    // A sunken one-pixel frame round the panel.
    qDrawShadePanel(&painter, PanelAD->rect(), PanelAD->palette(), true, 1);
}

bool TAdBanner::eventFilter(QObject* watched, QEvent* event)
{
    // A label being destroyed still sends events from its QWidget part; the
    // label pointers must not be read as labels then.
    const QEvent::Type type = event->type();
    // Only these three event types are handled; the type is checked before the guarded pointers
    // are read.
    if (type != QEvent::Paint && type != QEvent::Resize && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    if (!PanelAD || !ImageAD || !RzURLLabelAD || !LabelAD)
        return QObject::eventFilter(watched, event);
    if (watched == PanelAD && event->type() == QEvent::Paint) {
        PaintPanelFrame();
    } else if (watched == FTopPanel && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // An old size with a negative width, as on a first resize, gives no width change to
        // follow.
        if (resize->oldSize().width() >= 0)
            KeepRightEdges(resize->size().width() - resize->oldSize().width());
    } else if (watched == ImageAD && IsClick(event, ImageAD)) {
        ImageADClick();
    } else if (watched == RzURLLabelAD && IsClick(event, RzURLLabelAD)) {
        RzURLLabelADClick();
    } else if (watched == LabelAD && IsClick(event, LabelAD)) {
        LabelADClick();
    }
    // No event is consumed, so the controls still handle them.
    return QObject::eventFilter(watched, event);
}
