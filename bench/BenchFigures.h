#pragma once
// How the benchmarks time and print: one "name: value unit" line per figure,
// the best of three runs, and md5sum of a file as the reference a figure is
// held against.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

inline void Print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

inline double BestMs(const std::function<void()>& run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

inline double Md5sumMs(const QString& path)
{
    return BestMs([&] {
        QProcess md5sum;
        md5sum.start(QStringLiteral("md5sum"), { path });
        md5sum.waitForFinished(-1);
    });
}
