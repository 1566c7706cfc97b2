#pragma once
// Who makes the reader and where to find them. The web address is also the
// footer of every page, so it is spelled once, here.

#include <QString>

inline const QString ProductHomePage = QStringLiteral("http://www.quillmere.com");
inline const QString ProductEmail = QStringLiteral("author@quillmere.com");
inline const QString ProductVersion = QStringLiteral("2.6.8");
inline const QString ProductLegalNotice = QStringLiteral("版权所有 (C) 2004-2025 Quillmere 作者，保留所有权利。");
