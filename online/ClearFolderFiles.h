#pragma once
// Empties a folder of its files before a new advertisement list is stored in
// it: the old list, the pictures of the old list and anything else lying there.

#include <QString>

// Deletes every file directly inside folder, hidden ones included; links are
// removed, not followed. Sub-folders and what they hold stay. Failures to
// delete are ignored: a file still open elsewhere is simply left.
void ClearFolderFiles(const QString& folder);
