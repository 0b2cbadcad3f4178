#include "app/atomic_write.h"

#include <QSaveFile>

// Unbuffered: commit() would not report a write still in a buffer, and would
// rename a cut-off file over the earlier one. A short write is tried again
// for the rest; the try that writes nothing says why.
std::optional<QString> write_atomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) return file.errorString();
        done += written;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}
