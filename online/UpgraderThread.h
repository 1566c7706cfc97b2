#pragma once
// The two download threads of the advertisement banner. Each gets copies of
// what it needs when it is created, shares nothing else with the window,
// writes its file and reports back only through its signal, which the banner
// receives queued on the user-interface thread. Asking a thread to stop
// (requestInterruption) ends its download at once, without a file.

#include "online/AdClock.h"
#include "online/HttpGet.h"

#include <QLocale>
#include <QString>
#include <QThread>

#include <memory>

// Fetches the list; when it is a list of another version, empties "Sup" and
// stores it there in its stored form.
class TADThread : public QThread
{
    Q_OBJECT
public:
    TADThread(const QString& url, const QString& version, const QString& fileName, const TDownloadLimits& limits,
        const QLocale& locale, std::shared_ptr<const TAdClock> clock, QObject* parent);

signals:
    // A new list has been stored in fileName.
    void AdListReady();

protected:
    void run() override;

private:
    const QString FURL;
    const QString FVersion; // version already held, possibly empty
    const QString FFileName; // full path of "Sup/Ad.his"
    const TDownloadLimits FLimits;
    const QLocale FLocale;
    const std::shared_ptr<const TAdClock> FClock;
};

// Fetches one picture into its file in "Sup".
class TGetPicThread : public QThread
{
    Q_OBJECT
public:
    TGetPicThread(
        const QString& url, const QString& fileName, int index, const TDownloadLimits& limits, QObject* parent);

    const QString& FileName() const { return FFileName; }

signals:
    // The picture of entry index has been written.
    void AdPicReady(int index);

protected:
    void run() override;

private:
    const QString FURL;
    const QString FFileName;
    const int FIndex;
    const TDownloadLimits FLimits;
};
