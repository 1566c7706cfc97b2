#pragma once
// Many short byte strings found in one pass over a long text, for a search
// that must look at the whole book but may cost only a fraction of reading
// it once. The text is probed at a fixed stride no longer than the shortest
// needle allows, so every place a needle is found holds a probe; a probe
// whose four bytes begin no part of any needle (nearly all of them) costs one
// lookup in a small bit table, and the text between probes is never read.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <vector>

class TNeedleScan
{
public:
    // Shorter needles would make the stride, and the pass, slow.
    static constexpr qsizetype MinNeedleBytes = 20;
    // A needle found more often than this is filler text, of no use.
    static constexpr size_t MaxHits = 256;

    // False, and the needle is not looked for, when it is too short.
    bool Add(const QByteArray& needle);
    bool IsEmpty() const { return FNeedles.empty(); }
    // Finds every needle added, once; needles added later are not looked for.
    void Run(QByteArrayView text);
    bool HasRun() const { return FRun; }
    // Where needle begins in the text, in order; nullptr when it was not
    // looked for or was found more than MaxHits times.
    const std::vector<qsizetype>* Hits(const QByteArray& needle) const;

private:
    std::vector<QByteArray> FNeedles;
    QHash<QByteArray, size_t> FIds;
    std::vector<std::vector<qsizetype>> FHits;
    std::vector<bool> FTooMany;
    bool FRun = false;
};
