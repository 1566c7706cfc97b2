#pragma once
// The advertisement list: its grammar as served, its stored form "Sup\Ad.his"
// and the rule that says when it is fetched again. Everything here is a pure
// function of bytes, a locale and a time, so it is tested (and fuzzed) without
// a network or a window. Everything in a list comes from the network and is
// untrusted: no input makes these functions fail other than by an empty or
// "not a list" answer.
//
// Lists are text in code page 936 (GBK), one item a line; CR, LF or CR LF end
// a line. Lines are compared exactly, without trimming.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>

// One advertisement entry.
struct TADRec {
    int Kind = 0; // 1 link label, 2 picture, 3 plain label offering its link as start page; else never shown
    QString Text; // kinds 1 and 3
    QString PicFile; // kind 2: file name inside "Sup"
    QString PicURL; // kind 2: where the picture is downloaded from
    QString Hint;
    QString Link;

    bool operator==(const TADRec&) const = default;
};

// What the first line of "Sup\Ad.his" says.
struct TAdHeader {
    QString Version; // empty when there is no list or no "|" in its header
    int Days = 3; // refresh interval
    QDateTime StoredAt; // invalid when missing or unreadable
};

// What a list download becomes.
struct TServedList {
    enum TStatus {
        Store, // Stored holds the new "Sup\Ad.his"
        NotAList, // empty, no end mark "$" as its last line, or no "|" in its header
        SameVersion, // the list already held
    };
    TStatus Status = NotAList;
    QString Version;
    QByteArray Stored;
};

// Lines ended by CR, LF or CR LF; a final line end does not start another line.
QList<QByteArray> SplitAdLines(QByteArrayView bytes);

// The entries of a stored list (the header line is skipped), in file order.
QList<TADRec> ParseAdList(QByteArrayView stored);

// Reads version, days and stored time from the first line of a stored list.
TAdHeader ParseAdHeader(QByteArrayView stored, const QLocale& locale);

// True when the list must be fetched: no version, no stored time, or at least
// Days whole days (either way) between the stored time and now.
bool IsAdListDue(const TAdHeader& header, const QDateTime& now);

// Checks a served list and turns it into its stored form: the header gets a
// "|" unless it ends with one, then the time stored at; the end mark goes;
// the records are kept byte for byte. heldVersion is the version on disk.
TServedList PrepareServedList(
    QByteArrayView served, const QString& heldVersion, const QDateTime& now, const QLocale& locale);

// The date and time in the header, in the user's regional format. A short
// date format with a two-digit year is widened to four digits, or a list
// stored today would read back as a century old.
QString StoredTimeFormat(const QLocale& locale);
QString FormatStoredTime(const QDateTime& time, const QLocale& locale);
QDateTime ParseStoredTime(const QString& text, const QLocale& locale);

// A picture file name from a list may only name a file directly inside "Sup":
// no separator, no "." or "..", no drive, and never the list file itself.
bool IsPlainPicFile(const QString& name);

// Only http and https addresses with a host are opened, offered or fetched.
bool IsWebLink(const QString& address);

// Where the picture panel goes on a tool bar panel topPanelWidth wide: one
// pixel of frame round a picture of at most 168 x 46, centred on the 48-pixel
// band that starts 20 pixels down, 8 pixels from the right end.
QRect AdPanelRect(QSize picture, int topPanelWidth);
