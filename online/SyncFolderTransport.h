#pragma once
// The shared folder as a folder on this machine that a sync client
// (Syncthing, a cloud drive's desktop program) keeps in step with the other
// machines. A file's tag is its modification time and size, so a listing
// that shows no change reads nothing. Our own file is replaced atomically,
// so the sync client never picks up half of it.

#include "app/library/SyncEvents.h"
#include "app/library/SyncTransport.h"

class TSyncFolderTransport : public TSyncTransport
{
public:
    explicit TSyncFolderTransport(QString folder);

    TSyncListing List() override;
    TSyncFetch Get(const QString& name, qint64 maxBytes) override;
    TSyncError Put(const QString& name, const QByteArray& bytes) override;
    TSyncError MakeFolder() override;
    qint64 BytesMoved() const override { return FBytes; }

private:
    QString FFolder;
    qint64 FBytes = 0;
};
