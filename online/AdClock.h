#pragma once
// The time of day as the advertisement list sees it: when it was stored and
// whether it is due again. Tests pass a clock set to a chosen moment.
// Now() may be called from any thread; an implementation keeps no state that
// changes after construction.

#include <QDateTime>

class TAdClock
{
public:
    virtual ~TAdClock() = default;
    virtual QDateTime Now() const = 0;
};

class TSystemAdClock : public TAdClock
{
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};
