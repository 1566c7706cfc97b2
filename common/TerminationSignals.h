#pragma once
// SIGTERM, SIGHUP and SIGINT as a Qt signal, so a logout, a shutdown or a
// kill closes the reader by the same road as its close box. The handler only
// writes a byte to a socket pair; the work happens in the event loop.

#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject
{
    Q_OBJECT
public:
    // One instance per process: it owns the handlers of the three signals.
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

signals:
    void Requested(int signalNumber);

private:
    void ReadSignal();

    QSocketNotifier* FNotifier = nullptr;
};
