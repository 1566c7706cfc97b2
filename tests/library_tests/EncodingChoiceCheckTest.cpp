/*
 * Checks that EncodingChoiceRefusal returns an empty string while the book file exists, and a
 * refusal naming the path once the file is gone or a folder has taken its name.
 */
#include "app/library/EncodingChoiceCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(EncodingChoiceCheck, BookFileGoneSinceOpeningIsRefused)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("书.txt"));
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    EXPECT_TRUE(EncodingChoiceRefusal(book).isEmpty());

    ASSERT_TRUE(QFile::remove(book));
    // The refusal is a fixed message, a CRLF line break, then the book path exactly as passed in.
    EXPECT_EQ(EncodingChoiceRefusal(book), QStringLiteral("文件已被删除或移走，编码未更改\r\n") + book);
    // A folder of the book's name is no book either.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("书.txt")));
    EXPECT_FALSE(EncodingChoiceRefusal(book).isEmpty());
}
