#include "app/write_output.h"

#include <QFile>
#include <QSaveFile>

#include "data/output_target.h"

namespace {

// Unbuffered: commit() would not report a write still in a buffer, and would
// rename a cut-off file over the earlier one. A short write is tried again
// for the rest; the try that writes nothing says why.
std::optional<QString> replace(const QString& real_path, const QByteArray& bytes) {
    QSaveFile file(real_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) return file.errorString();
        done += written;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace

std::optional<QString> write_output(const QString& path, const QByteArray& bytes) {
    using namespace output_target;
    const Resolved resolved = resolve(QFile::encodeName(path).toStdString());
    if (!resolved.target) return QString::fromLocal8Bit(resolved.error);
    const Target& target = *resolved.target;
    // The real path holds no link and nothing to clean, so the save file
    // lands where the kernel would.
    if (target.kind == Kind::replaced)
        return replace(QFile::decodeName(target.path.c_str()), bytes);
    if (const auto failed =
            write_in_place(target, {bytes.constData(), static_cast<std::size_t>(bytes.size())}))
        return QString::fromLocal8Bit(*failed);
    return std::nullopt;
}
