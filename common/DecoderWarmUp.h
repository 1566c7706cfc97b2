#pragma once
// The decoders' tables (code page 936 both ways, and the Big5 and GB18030
// pairs that the encoding detection tries on every book without a mark) are
// read off ICU once, a few milliseconds of work that the first open would
// otherwise wait for. A
// TDecoderWarmUp builds them on a thread of its own while the window is still
// being made; a book opened meanwhile simply waits for the same tables.

#include <thread>

class TDecoderWarmUp
{
public:
    TDecoderWarmUp();
    // Waits for the tables, so that nothing is left running at exit.
    ~TDecoderWarmUp();

    TDecoderWarmUp(const TDecoderWarmUp&) = delete;
    TDecoderWarmUp& operator=(const TDecoderWarmUp&) = delete;

private:
    std::thread FThread;
};
