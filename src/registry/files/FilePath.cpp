#include "registry/files/FilePath.hpp"

#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace registry {

namespace {

// As many links as Linux follows in one name before it reports ELOOP.
constexpr int mostLinks = 40;

constexpr qsizetype randomLetters = 6;

// The target a symbolic link holds, or nullopt.
std::optional<QByteArray> linkTarget(const QByteArray& link, qsizetype sizeHint) {
    QByteArray target(std::max<qsizetype>(sizeHint, 64) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t size =
            ::readlink(link.constData(), target.data(), std::size_t(target.size()));
        if (size < 0) {
            return std::nullopt;
        }
        // A full buffer may hold a cut target: the link changed since lstat().
        if (size < target.size()) {
            target.truncate(size);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

bool couldNameAFile(QByteArrayView path) {
    return !path.isEmpty() && path.size() < PATH_MAX && !path.contains('\0');
}

std::optional<QByteArray> followLinks(const QByteArray& path) {
    QByteArray current = path;
    for (int hop = 0; hop <= mostLinks; ++hop) {
        struct stat status {};
        // Anything but a link (nothing there included) is where the chain ends;
        // what stands in its way is found when the file is opened there.
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        const std::optional<QByteArray> target = linkTarget(current, qsizetype(status.st_size));
        if (!target || target->isEmpty()) {
            return std::nullopt;
        }
        const qsizetype slash = current.lastIndexOf('/');
        if (target->startsWith('/') || slash < 0) {
            current = *target;
        } else {
            current = current.left(slash + 1) + *target;
        }
    }
    return std::nullopt;
}

std::optional<FolderEntry> splitPath(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    FolderEntry entry;
    entry.name = path.mid(slash + 1);
    if (entry.name.isEmpty() || entry.name == "." || entry.name == "..") {
        return std::nullopt;
    }
    if (slash < 0) {
        entry.folder = QByteArrayLiteral(".");
    } else if (slash == 0) {
        entry.folder = QByteArrayLiteral("/");
    } else {
        entry.folder = path.left(slash);
    }
    return entry;
}

qsizetype longestNameIn(int folder) {
    const long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
    return nameMax > 0 ? qsizetype(nameMax) : qsizetype(NAME_MAX);
}

QByteArray besideName(QByteArrayView name, qsizetype nameMax, QByteArrayView tag) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(1, '.');
    for (qsizetype i = 0; i < randomLetters; ++i) {
        suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    }
    suffix += tag;
    qsizetype kept = std::clamp<qsizetype>(nameMax - suffix.size(), 0, name.size());
    // A UTF-8 continuation byte at the cut would leave half a character.
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return name.first(kept).toByteArray() + suffix;
}

} // namespace registry
