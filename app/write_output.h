// Files written where their names really lead, whole or not at all where
// that can be.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The path is followed as the kernel follows it (data/output_target.h). A
// regular file, or one not made yet, is written beside its real path and
// renamed over it only once complete, so a failed write (an unwritable
// folder, a full disk) leaves an earlier file whole and no partial file
// behind. A device or a FIFO is written into as it is, never replaced; "-" is
// standard output. A symbolic link that leads where no file can be made is
// refused. Returns why it failed, if it did.
std::optional<QString> write_output(const QString& path, const QByteArray& bytes);
