#pragma once
// The advertisement banner at the right end of the tool bar: one line of text
// (a link, or a plain label offering its link as the browser's start page)
// above a small picture. It shows the entries of the stored list "Sup/Ad.his"
// one after the other, a new one every ten seconds, fetches the list again
// when it is due and each picture when its file is missing, always in a
// download thread. The user-interface thread never waits on the network, and
// destroying the banner stops every download at once.
//
// The main window owns the controls and places them; the banner fills them.

#include "online/AdClock.h"
#include "online/AdList.h"
#include "online/HttpGet.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class QTimer;
class QWidget;
class TGetPicThread;

// The product's own list address, or the one the build was pointed at.
QString DefaultAdListURL();

// The controls the banner fills, children of the tool bar panel: the framed
// panel PanelAD with the picture ImageAD in it, the link label RzURLLabelAD
// and the plain label LabelAD.
struct TAdControls {
    QWidget* PanelAD = nullptr;
    QLabel* ImageAD = nullptr;
    QLabel* RzURLLabelAD = nullptr;
    QLabel* LabelAD = nullptr;
};

class TAdBanner : public QObject
{
    Q_OBJECT
public:
    // Opens an address in the browser; false when that failed.
    using TOpenURL = std::function<bool(const QString& url)>;
    // Offers an address as the browser's start page (the home-page dialog).
    using TOfferStartPage = std::function<void(const QString& url)>;

    // listURL is the full address of the list; supDir the folder of the list
    // and its pictures, created when missing.
    TAdBanner(const TAdControls& controls, const QString& listURL, const QString& supDir,
        std::shared_ptr<const TAdClock> clock, TOpenURL openURL, TOfferStartPage offerStartPage, QObject* parent);
    ~TAdBanner() override;

    // Starts TimerADShow: the banner appears a second later.
    void Start();
    // Time-out, redirect and size limits of the downloads started from now on.
    void SetDownloadLimits(const TDownloadLimits& limits) { FLimits = limits; }

    // Handlers and operations; public so tests step them by hand.
    void TimerADShowTimer();
    void LoadAdList();
    bool ShowAd(int index);
    bool ShowFirstTextAd();
    bool ShowFirstPicAd();
    void CheckAdUpdate();
    void TimerADTimer();
    void WMAdListReady();
    void WMAdPicReady(int index);
    void WMAdPicDecoded(int index, const QString& fileName, const QImage& shown, QSize fullSize);
    void ImageADClick();
    void LabelADClick();
    void RzURLLabelADClick();

    const QList<TADRec>& AdList() const { return FAdList; }
    int AdIndex() const { return FAdIndex; }
    QString ListFileName() const;
    // Download threads not yet ended.
    int RunningDownloads() const;
    // Asks every download to stop and waits for the threads, which end
    // without touching the network again; the destructor does this too.
    void CancelDownloads();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FirstAdOfKind(bool picture) const;
    bool ShowPicture(int index, const TADRec& rec);
    void StartPicDownload(int index, const TADRec& rec, const QString& fileName);
    void Track(QThread* thread);
    void SetLabelText(QLabel* label, const QString& text);
    void KeepRightEdges(int widthChange);
    void PaintPanelFrame();

    // Guarded: the window may tear its controls down before the banner.
    QPointer<QWidget> PanelAD;
    QPointer<QLabel> ImageAD;
    QPointer<QLabel> RzURLLabelAD;
    QPointer<QLabel> LabelAD;
    QPointer<QWidget> FTopPanel; // the tool bar panel holding them
    QTimer* TimerAD;
    QTimer* TimerADShow;

    const QString FListURL;
    const QString FSupDir; // with a trailing separator
    const std::shared_ptr<const TAdClock> FClock;
    const TOpenURL FOpenURL;
    const TOfferStartPage FOfferStartPage;
    TDownloadLimits FLimits;

    QList<TADRec> FAdList; // entries of the stored list, in file order
    int FAdIndex = 0; // entry shown last by the rotation
    QString FAdPicLink; // link of the picture on show
    QString FAdLabelLink; // link of the plain label on show
    QString FURLLabelLink; // link of the link label on show
    bool FListFetchStarted = false; // the list is fetched at most once a run

    QList<QPointer<QThread>> FThreads;
    // Picture downloads still running, by target file: one at a time per file.
    QHash<QString, QPointer<TGetPicThread>> FPicDownloads;
    // One picture decodes at a time; the entry wanted last is shown when it ends.
    QPointer<QThread> FPicDecode;
    int FWantedPic = -1;
};
