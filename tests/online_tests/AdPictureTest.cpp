#include "online/AdPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

TEST(AdPicture, ReadsTheBannerFormatsByExtension)
{
    QTemporaryDir dir;
    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    for (const char* name : { "a.bmp", "a.jpg", "a.JPEG", "a.ico" }) {
        const QString path = dir.filePath(QLatin1String(name));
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
    const TAdPicture picture = LoadAdPicture(path);
    EXPECT_FALSE(picture.Ok());
    EXPECT_TRUE(picture.Image.isNull());
}
