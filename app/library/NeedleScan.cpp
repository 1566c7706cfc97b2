#include "app/library/NeedleScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

constexpr int BlockBytes = 4;
// A table this small stays in the first-level cache, where most probes look.
constexpr int TableBits = 16;

uint32_t BlockAt(const char* p)
{
    uint32_t block = 0;
    std::memcpy(&block, p, BlockBytes);
    return block;
}

uint32_t BlockHash(uint32_t block)
{
    return (block * 2654435761u) >> (32 - TableBits);
}

// One block of a needle: its bytes, which needle, and where in it.
struct TBlock {
    uint32_t Bytes = 0;
    uint32_t Needle = 0;
    uint32_t Offset = 0;
};

} // namespace

bool TNeedleScan::Add(const QByteArray& needle)
{
    if (needle.size() < MinNeedleBytes)
        return false;
    if (!FIds.contains(needle)) {
        FIds.insert(needle, FNeedles.size());
        FNeedles.push_back(needle);
    }
    return true;
}

void TNeedleScan::Run(QByteArrayView text)
{
    FRun = true;
    FHits.assign(FNeedles.size(), {});
    FTooMany.assign(FNeedles.size(), false);
    if (FNeedles.empty())
        return;
    std::vector<uint64_t> table(size_t(1) << (TableBits - 6));
    std::vector<TBlock> blocks;
    qsizetype shortest = FNeedles.front().size();
    for (size_t i = 0; i < FNeedles.size(); ++i) {
        const QByteArray& needle = FNeedles[i];
        shortest = std::min(shortest, needle.size());
        for (qsizetype j = 0; j + BlockBytes <= needle.size(); ++j) {
            const uint32_t block = BlockAt(needle.constData() + j);
            const uint32_t hash = BlockHash(block);
            table[hash >> 6] |= uint64_t(1) << (hash & 63);
            blocks.push_back({ block, uint32_t(i), uint32_t(j) });
        }
    }
    // The blocks by hash, so a probe whose bit is set finds its few at once.
    std::sort(blocks.begin(), blocks.end(),
        [](const TBlock& a, const TBlock& b) { return BlockHash(a.Bytes) < BlockHash(b.Bytes); });
    std::vector<uint32_t> bucket((size_t(1) << TableBits) + 1, 0);
    for (const TBlock& b : blocks)
        ++bucket[BlockHash(b.Bytes) + 1];
    for (size_t i = 1; i < bucket.size(); ++i)
        bucket[i] += bucket[i - 1];
    // Any place a needle is found spans its length - 3 block starts, one of
    // which falls on a probe.
    const qsizetype stride = shortest - BlockBytes + 1;
    const char* data = text.data();
    const qsizetype size = text.size();
    for (qsizetype p = 0; p + BlockBytes <= size; p += stride) {
        const uint32_t block = BlockAt(data + p);
        const uint32_t hash = BlockHash(block);
        if (!(table[hash >> 6] >> (hash & 63) & 1))
            continue;
        for (uint32_t k = bucket[hash]; k < bucket[hash + 1]; ++k) {
            const TBlock& b = blocks[k];
            if (b.Bytes != block)
                continue;
            const QByteArray& needle = FNeedles[b.Needle];
            const qsizetype at = p - qsizetype(b.Offset);
            if (at < 0 || at + needle.size() > size || FTooMany[b.Needle])
                continue;
            if (std::memcmp(data + at, needle.constData(), size_t(needle.size())) != 0)
                continue;
            std::vector<qsizetype>& hits = FHits[b.Needle];
            // A needle longer than the shortest may hold two probes.
            if (!hits.empty() && hits.back() == at)
                continue;
            hits.push_back(at);
            if (hits.size() > MaxHits) {
                FTooMany[b.Needle] = true;
                hits = {};
            }
        }
    }
    for (std::vector<qsizetype>& hits : FHits) {
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    }
}

const std::vector<qsizetype>* TNeedleScan::Hits(const QByteArray& needle) const
{
    const auto it = FIds.constFind(needle);
    if (!FRun || it == FIds.constEnd() || FTooMany[*it])
        return nullptr;
    return &FHits[*it];
}
