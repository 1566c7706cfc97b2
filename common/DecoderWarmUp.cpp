#include "common/DecoderWarmUp.h"

#include "common/Gbk.h"

TDecoderWarmUp::TDecoderWarmUp()
    // Making a Big5 decoder builds its pairs, and with them the code page 936 tables.
    : FThread([] { TLegacyToGbk warm(TLegacyToGbk::Big5); })
{
}

TDecoderWarmUp::~TDecoderWarmUp()
{
    FThread.join();
}
