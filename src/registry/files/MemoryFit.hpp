#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

// Whether a register fits in the memory the process may still take, decided
// before the record box is given it: Qt's text document does not throw when
// memory runs out, it crashes, so a load that would not fit is refused first.
namespace registry {

// Memory in the two measures the limits on a process use, in bytes: address
// space (RLIMIT_AS, RLIMIT_DATA) and memory resident (a cgroup's memory.max,
// the system's MemAvailable). Qt's document reserves about twice what it touches.
struct Memory {
    qint64 address = 0;
    qint64 resident = 0;
};

// What a register of `lines` lines and `characters` UTF-16 units costs held
// in the record box and its line index.
[[nodiscard]] Memory registerMemoryCost(qint64 lines, qint64 characters) noexcept;

// A register whose resident cost is more than this is kept aside as its text
// alone while a load replaces it, not as its document.
inline constexpr qint64 registerKeptWhole = qint64{32} * 1024 * 1024;

// The memory a load needs on top of what the process holds when it asks,
// with the loaded text already in hand.
struct LoadMemory {
    qint64 newLines = 0;
    qint64 newCharacters = 0;
    qint64 oldLines = 0; // the register in the box now, blocks as the box counts them
    qint64 oldCharacters = 0;
};
[[nodiscard]] Memory loadMemoryNeed(const LoadMemory& load) noexcept;

// The limits on the process's memory and what it uses of each, in bytes; a
// limit not set is empty.
struct MemoryReadings {
    std::optional<qint64> addressLimit; // RLIMIT_AS
    qint64 addressUsed = 0;             // VmSize
    std::optional<qint64> dataLimit;    // RLIMIT_DATA
    qint64 dataUsed = 0;                // VmData
    std::optional<qint64> groupLimit;   // the cgroup's memory.max (v1: memory.limit_in_bytes),
                                        // the least room up its tree
    qint64 groupUsed = 0;               // memory.current (usage_in_bytes) of that cgroup
    std::optional<qint64> available;    // MemAvailable
};

// What the process may still take in each measure: the least room any limit
// leaves, or empty when none is set.
struct MemoryRoom {
    std::optional<qint64> address;
    std::optional<qint64> resident;
};
[[nodiscard]] MemoryRoom memoryRoom(const MemoryReadings& readings) noexcept;

// Whether need fits in room, in both measures.
[[nodiscard]] bool fitsMemory(const Memory& need, const MemoryRoom& room) noexcept;

// Throws registry::Error "Out of memory" when the load needs more than the
// room the process has now. A register that costs less than 4 MiB (some
// 25,000 lines) is let through unchecked.
void requireMemoryFor(const LoadMemory& load);

// The readings of this process, now.
[[nodiscard]] MemoryReadings readMemoryReadings();

// A field of /proc/self/status or /proc/meminfo ("VmSize", "MemAvailable"),
// in bytes; empty when it is not there.
[[nodiscard]] std::optional<qint64> kibFieldOf(QByteArrayView text, QByteArrayView field);

// A cgroup v2 memory file's value (memory.max, memory.current) in bytes;
// empty for "max" or anything not a number.
[[nodiscard]] std::optional<qint64> cgroupValueOf(QByteArrayView text);

// The process's cgroup v2 path from /proc/self/cgroup ("0::/user.slice"), or
// empty when it is in none.
[[nodiscard]] std::optional<QByteArray> cgroupPathOf(QByteArrayView procSelfCgroup);

// The path of the process's cgroup v1 memory controller from /proc/self/cgroup
// ("4:memory:/docker/1a2b"), or empty when it has none.
[[nodiscard]] std::optional<QByteArray> memoryCgroupV1PathOf(QByteArrayView procSelfCgroup);

} // namespace registry
