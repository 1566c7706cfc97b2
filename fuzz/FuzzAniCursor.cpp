// "Hand.ani" and single icon resources of any bytes: a read either fails with
// a reason and no frames, or gives frames within the size limit, hot spots
// inside them and steps that name existing frames.
#include "FuzzSupport.h"

#include "app/view/AniCursor.h"

namespace
{

void RequireSoundFrame(const TCursorFrame& frame)
{
    const QImage& image = frame.Image;
    Require(!image.isNull() && image.format() == QImage::Format_ARGB32, QStringLiteral("frame image unusable"));
    Require(image.width() <= MaxCursorSide && image.height() <= MaxCursorSide, QStringLiteral("frame too large"));
    Require(image.rect().contains(frame.HotSpot), QStringLiteral("hot spot outside the frame"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TAniCursorData ani = ReadAniCursor(bytes);
    if (ani.Error.isEmpty()) {
        Require(!ani.Frames.empty() && !ani.Steps.empty(), QStringLiteral("read without frames or steps"));
        Require(ani.Frames.size() <= size_t(MaxAniFrames) && ani.Steps.size() <= size_t(MaxAniSteps),
            QStringLiteral("too many frames or steps"));
        for (const TCursorFrame& frame : ani.Frames)
            RequireSoundFrame(frame);
        for (const TCursorStep& step : ani.Steps)
            Require(step.Frame >= 0 && size_t(step.Frame) < ani.Frames.size() && step.Jiffies >= 1,
                QStringLiteral("step names no frame"));
    } else {
        Require(ani.Frames.empty() && ani.Steps.empty(), QStringLiteral("failed read kept frames"));
    }

    const TCursorFrameRead icon = ReadIconImage(bytes);
    if (icon.ok())
        RequireSoundFrame(icon.Frame);
    return 0;
}
