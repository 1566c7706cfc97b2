#include "common/DecoderWarmUp.h"

#include "common/CommonHan.h"
#include "common/Gbk.h"

TDecoderWarmUp::TDecoderWarmUp()
    // Making a Big5 and a GB18030 decoder builds their pairs, and with them
    // the code page 936 tables.
    : FThread([] {
        TLegacyToGbk big5(TLegacyToGbk::Big5);
        TLegacyToGbk gb18030(TLegacyToGbk::Gb18030);
        IsCommonHan(0x4E00);
    })
{
}

TDecoderWarmUp::~TDecoderWarmUp()
{
    FThread.join();
}
