// Files written whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Written beside the target and renamed over it only once complete, so a
// failed write (an unwritable folder, a full disk) leaves an earlier file
// whole and no partial file behind. Returns why it failed, if it did.
std::optional<QString> write_atomically(const QString& path, const QByteArray& bytes);
