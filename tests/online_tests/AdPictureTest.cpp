/*
 * Tests loading banner pictures and refusing ones that would cost too much to decode.
 * LoadAdPicture chooses the decoder by file extension, not by content, and returns a TAdPicture
 * whose Ok and Error report failure with a null Image. A bitmap header claiming huge dimensions,
 * and a progressive JPEG with too many scans, are refused before decoding. The scan tests build
 * real JPEGs in memory with QImageWriter and splice in copies of the last scan, to pass
 * MaxAdJpegScans or a work bound that grows with picture size.
 */
#include "online/AdPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

TEST(AdPicture, ReadsTheBannerFormatsByExtension)
{
    QTemporaryDir dir;
    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    // The upper-case "a.JPEG" checks that the extension is matched in any letter case.
    for (const char* name : { "a.bmp", "a.jpg", "a.JPEG", "a.ico" }) {
        const QString path = dir.filePath(QLatin1String(name));
        // The suffix is lowered and "jpg" becomes Qt's "jpeg" writer name, so "a.jpg" and "a.JPEG"
        // are both written as JPEG.
        const QByteArray format = QFileInfo(path).suffix().toLower().replace("jpg", "jpeg").toLatin1();
        ASSERT_TRUE(image.save(path, format.constData())) << name;
        const TAdPicture picture = LoadAdPicture(path);
        EXPECT_TRUE(picture.Ok()) << name << " " << picture.Error.toStdString();
        EXPECT_EQ(picture.Image.size(), QSize(30, 10)) << name;
    }
    // Qt reads GIF but does not write it: a 1 x 1 picture by hand.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                         ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        35);
    QFile file(dir.filePath(QStringLiteral("a.gif")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gif);
    file.close();
    const TAdPicture picture = LoadAdPicture(file.fileName());
    EXPECT_TRUE(picture.Ok()) << picture.Error.toStdString();
    // Checking the pixel, and not only Ok, shows that the GIF was actually decoded.
    EXPECT_EQ(picture.Image.pixelColor(0, 0), QColor(Qt::red));
}

TEST(AdPicture, ExtensionDecidesNotTheContent)
{
    QTemporaryDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(dir.filePath(QStringLiteral("jpeg-named.bmp")), "jpeg");
    image.save(dir.filePath(QStringLiteral("a.tiff")), "bmp");
    EXPECT_FALSE(LoadAdPicture(dir.filePath(QStringLiteral("jpeg-named.bmp"))).Ok());
    EXPECT_FALSE(LoadAdPicture(dir.filePath(QStringLiteral("a.tiff"))).Ok());
    EXPECT_FALSE(LoadAdPicture(dir.filePath(QStringLiteral("missing.bmp"))).Ok());
}

TEST(AdPicture, DecompressionBombIsRefusedBeforeDecoding)
{
    // A 54-byte bitmap header that claims 30000 x 30000 pixels of 24 bits, about 2.7 GB.
    QByteArray bmp(54, '\0');
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 30000);
    put32(22, 30000);
    bmp[26] = 1;
    bmp[28] = 24;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    file.close();
    // A false Ok together with a null Image shows that no picture was built from the oversized
    // header.
    const TAdPicture picture = LoadAdPicture(path);
    EXPECT_FALSE(picture.Ok());
    EXPECT_TRUE(picture.Image.isNull());
}

namespace
{

// QImageWriter is used, rather than QImage::save, because it can ask for progressive scans. The
// bytes go into memory.
QByteArray Jpeg(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// Red grows across x and green grows down y, with blue fixed at 128, so the picture is not a
// single flat colour.
QImage Gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return image;
}

// The progressive picture with its last scan (header and data, up to the
// end marker) repeated: the shape of a scan bomb.
QByteArray WithRepeatedLastScan(const QByteArray& jpeg, int copies)
{
    // The last start-of-scan and end-of-image markers bound the final scan's header and data.
    // Those bytes are inserted the given number of times before the end marker.
    const qsizetype lastScan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    return jpeg.left(end) + scan.repeated(copies) + jpeg.mid(end);
}

struct TScanCase {
    const char* Name;
    bool Progressive;
    int ExtraScans;
    int Scans;
    bool Decoded;
};

// gtest shows only the case name, not the raw fields, when reporting a failure.
void PrintTo(const TScanCase& c, std::ostream* out)
{
    *out << c.Name;
}

class AdPictureScans : public testing::TestWithParam<TScanCase>
{
};

} // namespace

// Scans are counted with a limit of 100000, so the count is not cut off, and the picture is then
// decoded. Ten scans come from the encoder, so MaxAdJpegScans - 10 extra copies reach the limit
// exactly and still decode to 64x48. One copy more is refused with an error naming "scans".
TEST_P(AdPictureScans, ScansAreCountedAndABombIsRefusedBeforeDecoding)
{
    const TScanCase& c = GetParam();
    const QByteArray plain = Jpeg(Gradient(64, 48), c.Progressive);
    const QByteArray jpeg = c.ExtraScans > 0 ? WithRepeatedLastScan(plain, c.ExtraScans) : plain;
    EXPECT_EQ(CountJpegScans(jpeg, 100000), c.Scans);
    const TAdPicture picture = DecodeAdPicture(jpeg, "jpeg");
    EXPECT_EQ(picture.Ok(), c.Decoded) << picture.Error.toStdString();
    if (c.Decoded)
        EXPECT_EQ(picture.Image.size(), QSize(64, 48));
    else
        EXPECT_TRUE(picture.Error.contains(QStringLiteral("scans"))) << picture.Error.toStdString();
}

// Qt writes a progressive JPEG with libjpeg's script of 10 scans for colour.
INSTANTIATE_TEST_SUITE_P(Jpeg, AdPictureScans,
    testing::Values(TScanCase { "Baseline", false, 0, 1, true }, TScanCase { "Progressive", true, 0, 10, true },
        TScanCase { "AtTheLimit", true, MaxAdJpegScans - 10, MaxAdJpegScans, true },
        TScanCase { "OneOverTheLimit", true, MaxAdJpegScans - 9, MaxAdJpegScans + 1, false },
        TScanCase { "ThousandScans", true, 1000, 1010, false }),
    [](const testing::TestParamInfo<TScanCase>& info) { return std::string(info.param.Name); });

TEST(AdPicture, ScanCountSurvivesCutAndStuffedData)
{
    const QByteArray jpeg = Jpeg(Gradient(64, 48), true);
    // Entropy data holds 0xFF 0x00 and restart markers; neither is a scan.
    EXPECT_EQ(CountJpegScans(QByteArray("\xFF\xD8\xFF\xDA\x00\x02\xFF\x00\xFF\xD0\x12\xFF\xD9", 13), 100), 1);
    // Cutting the stream at every 97th byte never yields more than the 10 scans of the whole file.
    for (qsizetype cut = 0; cut < jpeg.size(); cut += 97)
        EXPECT_LE(CountJpegScans(jpeg.left(cut), 100), 10) << cut;
    // With 510 scans and a limit of 101, counting stops at the limit and returns 101.
    EXPECT_EQ(CountJpegScans(WithRepeatedLastScan(jpeg, 500), 101), 101);
}

// Every scan is a pass over the whole picture: a large one may have fewer.
TEST(AdPicture, ScansOverALargePictureAreBoundedByTheirWork)
{
    // The 2048x2048 progressive picture decodes with its 10 scans. At MaxAdJpegScans scans, which
    // a 64x48 picture passes, it is refused for "too much work", so the bound weighs the scans by
    // picture size.
    const QByteArray jpeg = Jpeg(Gradient(64, 64).scaled(2048, 2048), true);
    EXPECT_TRUE(DecodeAdPicture(jpeg, "jpeg").Ok());
    const TAdPicture many = DecodeAdPicture(WithRepeatedLastScan(jpeg, MaxAdJpegScans - 10), "jpeg");
    EXPECT_FALSE(many.Ok());
    EXPECT_TRUE(many.Error.contains(QStringLiteral("too much work"))) << many.Error.toStdString();
}
