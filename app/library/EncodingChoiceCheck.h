#pragma once
// A choice of encoding applies to the open book's file, read again in that
// encoding. When that file was deleted or moved since it was opened, the
// choice would be stored for a book that cannot be shown: the user is told
// instead, and nothing is stored.

#include <QString>

// The notice for a choice that cannot be taken for the book at bookPath;
// empty when its file is still there.
QString EncodingChoiceRefusal(const QString& bookPath);
