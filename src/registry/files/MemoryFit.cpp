#include "registry/files/MemoryFit.hpp"

#include "registry/Errors.hpp"
#include "registry/files/UniqueFd.hpp"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace registry {

namespace {

// Measured with bench/memory-probe.sh (see bench/README.md): what a load adds
// after the file is read, over registers of short lines (4,194,304 and
// 1,000,000) and of 1 MiB lines (64). A line costs the document's block, its
// fragment and the index's entry; a character its two bytes in the
// document's text, whose buffer grows ahead of it, and the pieces it comes in.
constexpr Memory costPerLine{280, 150};
constexpr Memory costPerCharacter{8, 4};
// What the steps after a load may take besides (a screenful laid out, an
// answer, a record), and a share of the estimate for what it misses.
constexpr qint64 reserve = qint64{64} * 1024 * 1024;
constexpr qint64 marginShare = 8;
// Of a register's document dropped while a load fills, the share counted as
// free again: most of it is in large blocks the allocator gives back.
constexpr qint64 releasedShare = 4;
constexpr qint64 releasedOf = 3;

// Loads of registers that cost less than this are not checked.
constexpr qint64 checkedFrom = qint64{4} * 1024 * 1024;

qint64 needOf(qint64 added, qint64 old, qint64 copy, bool keptAsText) noexcept {
    qint64 need = added;
    if (keptAsText) {
        // The old register's text is copied out first, then its document goes.
        need = std::max(copy, copy + added - old * releasedOf / releasedShare);
    }
    return need + added / marginShare + reserve;
}

std::optional<qint64> least(std::optional<qint64> room, std::optional<qint64> limit,
                            qint64 used) noexcept {
    if (!limit) {
        return room;
    }
    const qint64 left = std::max<qint64>(0, *limit - used);
    return room ? std::min(*room, left) : left;
}

std::optional<qint64> limitOf(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > rlim_t(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    return qint64(limit.rlim_cur);
}

// A small file of /proc or /sys, whole; empty when it cannot be read.
QByteArray readSmallFile(const QByteArray& path) {
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    QByteArray text;
    if (!fd.isValid()) {
        return text;
    }
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer.data(), got);
    }
}

// The tightest limit up a cgroup's tree, from the folder the hierarchy is
// mounted on, with what is used there.
void readGroupTree(MemoryReadings& readings, const QByteArray& mount, QByteArray group,
                   const char* limitFile, const char* usedFile) {
    for (;;) {
        const QByteArray folder = mount + group + '/';
        const std::optional<qint64> limit = cgroupValueOf(readSmallFile(folder + limitFile));
        const std::optional<qint64> used = cgroupValueOf(readSmallFile(folder + usedFile));
        if (limit && used &&
            (!readings.groupLimit || *limit - *used < *readings.groupLimit - readings.groupUsed)) {
            readings.groupLimit = limit;
            readings.groupUsed = *used;
        }
        if (group.isEmpty()) {
            return;
        }
        group.truncate(std::max<qsizetype>(0, group.lastIndexOf('/')));
    }
}

void readGroup(MemoryReadings& readings) {
    const QByteArray groups = readSmallFile("/proc/self/cgroup");
    if (const std::optional<QByteArray> path = cgroupPathOf(groups)) {
        readGroupTree(readings, "/sys/fs/cgroup", *path, "memory.max", "memory.current");
    }
    // cgroup v1's memory controller, where a system still mounts it.
    if (const std::optional<QByteArray> path = memoryCgroupV1PathOf(groups)) {
        readGroupTree(readings, "/sys/fs/cgroup/memory", *path, "memory.limit_in_bytes",
                      "memory.usage_in_bytes");
    }
}

} // namespace

Memory registerMemoryCost(qint64 lines, qint64 characters) noexcept {
    return {costPerLine.address * lines + costPerCharacter.address * characters,
            costPerLine.resident * lines + costPerCharacter.resident * characters};
}

Memory loadMemoryNeed(const LoadMemory& load) noexcept {
    const Memory added = registerMemoryCost(load.newLines, load.newCharacters);
    const Memory old = registerMemoryCost(load.oldLines, load.oldCharacters);
    const bool keptAsText = old.resident > registerKeptWhole;
    const qint64 copy = 2 * load.oldCharacters;
    return {needOf(added.address, old.address, copy, keptAsText),
            needOf(added.resident, old.resident, copy, keptAsText)};
}

MemoryRoom memoryRoom(const MemoryReadings& readings) noexcept {
    MemoryRoom room;
    room.address = least(room.address, readings.addressLimit, readings.addressUsed);
    room.address = least(room.address, readings.dataLimit, readings.dataUsed);
    room.resident = least(room.resident, readings.groupLimit, readings.groupUsed);
    room.resident = least(room.resident, readings.available, 0);
    return room;
}

bool fitsMemory(const Memory& need, const MemoryRoom& room) noexcept {
    return (!room.address || need.address <= *room.address) &&
           (!room.resident || need.resident <= *room.resident);
}

void requireMemoryFor(const LoadMemory& load) {
    // Reading the limits takes some 50 µs, 3 % of a 1,000-line load; a
    // register this small costs less than the window's own steps do.
    if (registerMemoryCost(load.newLines, load.newCharacters).resident < checkedFrom) {
        return;
    }
    if (!fitsMemory(loadMemoryNeed(load), memoryRoom(readMemoryReadings()))) {
        throw Error(QStringLiteral("Out of memory"));
    }
}

MemoryReadings readMemoryReadings() {
    MemoryReadings readings;
    const QByteArray status = readSmallFile("/proc/self/status");
    readings.addressLimit = limitOf(RLIMIT_AS);
    readings.addressUsed = kibFieldOf(status, "VmSize").value_or(0);
    readings.dataLimit = limitOf(RLIMIT_DATA);
    readings.dataUsed = kibFieldOf(status, "VmData").value_or(0);
    readGroup(readings);
    readings.available = kibFieldOf(readSmallFile("/proc/meminfo"), "MemAvailable");
    return readings;
}

namespace {

// The line of text that begins at start, up to its LF or the end of the text;
// start moves on to the next line.
QByteArrayView takeLine(QByteArrayView text, qsizetype& start) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) {
        end = text.size();
    }
    const QByteArrayView line = text.sliced(start, end - start);
    start = end + 1;
    return line;
}

} // namespace

std::optional<qint64> kibFieldOf(QByteArrayView text, QByteArrayView field) {
    // Lines such as "VmSize:\t  123456 kB".
    for (qsizetype start = 0; start < text.size();) {
        const QByteArrayView line = takeLine(text, start);
        if (line.size() <= field.size() || !line.startsWith(field) || line[field.size()] != ':') {
            continue;
        }
        QByteArrayView value = line.sliced(field.size() + 1).trimmed();
        if (!value.endsWith("kB")) {
            return std::nullopt;
        }
        value = value.chopped(2).trimmed();
        bool ok = false;
        const qint64 kib = value.toLongLong(&ok);
        if (!ok || kib < 0 || kib > std::numeric_limits<qint64>::max() / 1024) {
            return std::nullopt;
        }
        return kib * 1024;
    }
    return std::nullopt;
}

std::optional<qint64> cgroupValueOf(QByteArrayView text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0) {
        return std::nullopt;
    }
    return value;
}

namespace {

// The path of the first line of /proc/self/cgroup whose controllers pass
// `wanted`, without a slash at its end ("" for the root).
template <typename Wanted>
std::optional<QByteArray> groupPathOf(QByteArrayView procSelfCgroup, Wanted wanted) {
    // Lines "<id>:<controllers>:<path>".
    for (qsizetype start = 0; start < procSelfCgroup.size();) {
        const QByteArrayView line = takeLine(procSelfCgroup, start);
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0 ||
            !wanted(line.sliced(0, first), line.sliced(first + 1, second - first - 1)) ||
            !line.sliced(second + 1).startsWith('/')) {
            continue;
        }
        QByteArray path = line.sliced(second + 1).toByteArray();
        while (path.endsWith('/')) {
            path.chop(1);
        }
        return path;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> cgroupPathOf(QByteArrayView procSelfCgroup) {
    // cgroup v2 has the one line "0::<path>".
    return groupPathOf(procSelfCgroup, [](QByteArrayView id, QByteArrayView controllers) {
        return id == "0" && controllers.isEmpty();
    });
}

std::optional<QByteArray> memoryCgroupV1PathOf(QByteArrayView procSelfCgroup) {
    return groupPathOf(procSelfCgroup, [](QByteArrayView /*id*/, QByteArrayView controllers) {
        for (qsizetype from = 0; from <= controllers.size();) {
            qsizetype comma = controllers.indexOf(',', from);
            if (comma < 0) {
                comma = controllers.size();
            }
            if (controllers.sliced(from, comma - from) == "memory") {
                return true;
            }
            from = comma + 1;
        }
        return false;
    });
}

} // namespace registry
