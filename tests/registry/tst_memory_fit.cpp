// Whether a load fits in the memory the process may still take: what the
// system files say, what room the limits leave, and what a load needs.
#include "registry/files/MemoryFit.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace registry;

namespace {

// Readings and rooms are in bytes; this factor keeps the tables in MiB.
constexpr qint64 mib = qint64{1} << 20;

// An empty `bytes` means the field cannot be read from the text, which is not the same as a value
// of 0.
struct FieldCase {
    const char* name;
    QByteArray text;
    const char* field;
    std::optional<qint64> bytes;
};

TEST(MemoryFit, ReadsKibFields) {
    const QByteArray status = "Name:\tProject1\nVmPeak:\t  800000 kB\nVmSize:\t  123456 kB\n"
                              "VmData:\t   4096 kB\n";
    const QByteArray meminfo = "MemTotal:       24000000 kB\nMemFree:         1000 kB\n"
                               "MemAvailable:   20000000 kB\n";
    // The name has to be the whole word before the colon, and the number needs its kB unit;
    // otherwise there is no value. A value found is multiplied by 1024: 123456 kB is 126,418,944
    // bytes.
    const std::vector<FieldCase> cases = {
        {"VmSize among others", status, "VmSize", qint64{123456} * 1024},
        {"VmData", status, "VmData", qint64{4096} * 1024},
        {"MemAvailable", meminfo, "MemAvailable", qint64{20000000} * 1024},
        {"a field not there", meminfo, "VmSize", std::nullopt},
        {"a field that only starts the same", "MemAvailableX: 5 kB\n", "MemAvailable",
         std::nullopt},
        {"no unit", "VmSize: 12\n", "VmSize", std::nullopt},
        {"not a number", "VmSize: many kB\n", "VmSize", std::nullopt},
        {"the last line without a break", "VmSize: 7 kB", "VmSize", qint64{7} * 1024},
        {"empty text", "", "VmSize", std::nullopt},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kibFieldOf(c.text, c.field), c.bytes);
    }
}

TEST(MemoryFit, ReadsCgroupFiles) {
    // "max" stands for no limit and gives no value, as empty and negative text do, so a caller
    // cannot tell these apart. "0" is a real value.
    EXPECT_EQ(cgroupValueOf("max\n"), std::nullopt);
    EXPECT_EQ(cgroupValueOf("1073741824\n"), qint64{1} << 30);
    EXPECT_EQ(cgroupValueOf("0"), 0);
    EXPECT_EQ(cgroupValueOf(""), std::nullopt);
    EXPECT_EQ(cgroupValueOf("-5"), std::nullopt);

    EXPECT_EQ(cgroupPathOf("0::/user.slice/user-1000.slice/session-2.scope\n"),
              QByteArray("/user.slice/user-1000.slice/session-2.scope"));
    // The root group gives an empty path, while a missing v2 line gives no value. A slash at the
    // end is dropped, so "/b/" becomes "/b" and "/" becomes empty.
    EXPECT_EQ(cgroupPathOf("0::/\n"), QByteArray());
    // cgroup v1 lines name their controllers: no v2 group among them.
    EXPECT_EQ(cgroupPathOf("12:memory:/user.slice\n1:name=systemd:/user.slice\n"), std::nullopt);
    EXPECT_EQ(cgroupPathOf("12:memory:/a\n0::/b/\n"), QByteArray("/b"));
    EXPECT_EQ(cgroupPathOf(""), std::nullopt);

    const QByteArray v1 = "9:name=systemd:/\n4:memory:/process_api/744d\n3:cpu,cpuacct:/x\n0::/\n";
    // The controller must be a whole entry of the comma-separated list: "cpu,memory" counts and
    // "memoryx" does not. The v2 line "0::/b" is not taken in its place.
    EXPECT_EQ(memoryCgroupV1PathOf(v1), QByteArray("/process_api/744d"));
    EXPECT_EQ(memoryCgroupV1PathOf("5:cpu,memory:/\n"), QByteArray());
    EXPECT_EQ(memoryCgroupV1PathOf("5:memoryx:/a\n0::/b\n"), std::nullopt);
    EXPECT_EQ(memoryCgroupV1PathOf(""), std::nullopt);
}

// An expected room of none means that no limit applies, while 0 means that nothing is left.
struct RoomCase {
    const char* name;
    MemoryReadings readings;
    std::optional<qint64> address;
    std::optional<qint64> resident;
};

// Readings with every field given: address limit and use, data limit and
// use, cgroup limit and use, MemAvailable.
MemoryReadings readingsOf(std::optional<qint64> addressLimit, qint64 addressUsed,
                          std::optional<qint64> dataLimit, qint64 dataUsed,
                          std::optional<qint64> groupLimit, qint64 groupUsed,
                          std::optional<qint64> available) {
    // The values are matched to fields by position, so a change in the order of MemoryReadings has
    // to be followed here; neighbours of the same type would be swapped without a compile error.
    return {addressLimit, addressUsed, dataLimit, dataUsed, groupLimit, groupUsed, available};
}

constexpr std::nullopt_t none = std::nullopt;

// Address room is the smaller of what the address and data limits leave, resident room the smaller
// of what the cgroup leaves and MemAvailable. For "every limit", 3000 - 1000 = 2000 and 2500 - 200
// = 2300 give 2000 MiB, and 2000 - 1500 = 500 against 800 gives 500 MiB. A limit already passed,
// 100 - 300, gives 0 and not a negative room.
TEST(MemoryFit, RoomIsTheLeastAnyLimitLeaves) {
    const std::vector<RoomCase> cases = {
        {"no limit", readingsOf(none, 300 * mib, none, 200 * mib, none, 0, none), none, none},
        {"ulimit -v", readingsOf(1024 * mib, 300 * mib, none, 200 * mib, none, 0, none), 724 * mib,
         none},
        {"ulimit -d tighter than -v",
         readingsOf(2048 * mib, 300 * mib, 500 * mib, 200 * mib, none, 0, none), 300 * mib, none},
        {"a limit already passed", readingsOf(100 * mib, 300 * mib, none, 0, none, 0, none), 0,
         none},
        {"cgroup", readingsOf(none, 0, none, 0, 1024 * mib, 1000 * mib, none), none, 24 * mib},
        {"MemAvailable below the cgroup's room",
         readingsOf(none, 0, none, 0, 4096 * mib, 0, 900 * mib), none, 900 * mib},
        {"every limit",
         readingsOf(3000 * mib, 1000 * mib, 2500 * mib, 200 * mib, 2000 * mib, 1500 * mib,
                    800 * mib),
         2000 * mib, 500 * mib},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryRoom room = memoryRoom(c.readings);
        EXPECT_EQ(room.address, c.address);
        EXPECT_EQ(room.resident, c.resident);
    }
}

struct NeedCase {
    const char* name;
    LoadMemory load;
    MemoryRoom room;
    bool fits;
};

// The largest register the limits take, 4,194,304 lines of 64 MiB, needed
// 1.6 GiB of address space on top of its text and 0.7 GiB resident, measured.
constexpr LoadMemory largest{4'194'305, 62'914'560, 0, 0};
// The last two numbers describe the register being replaced; zeros mean there is none.
constexpr LoadMemory small{10, 300, 0, 0};

// These cases fence in the estimate: for the largest load it must lie above 1600 and within 2100
// MiB of address space, and above 700 and within 1100 MiB resident. The same room of 1100 and 600
// MiB is enough when a register of equal size is replaced, but not when a small one is.
TEST(MemoryFit, LoadFitsOrNot) {
    const std::vector<NeedCase> cases = {
        {"no limit", largest, {none, none}, true},
        {"a small register in little room", small, {100 * mib, none}, true},
        {"the largest in room for what was measured, without a margin",
         largest,
         {1600 * mib, none},
         false},
        {"the largest with room to spare", largest, {2100 * mib, 1100 * mib}, true},
        {"the largest where resident memory is short", largest, {4000 * mib, 700 * mib}, false},
        {"the largest over another large register, which it replaces",
         {4'194'305, 62'914'560, 4'194'305, 62'914'560},
         {1100 * mib, 600 * mib},
         true},
        {"the largest over a small register, which stays whole while it fills",
         {4'194'305, 62'914'560, 1000, 30'000},
         {1100 * mib, 600 * mib},
         false},
        {"nothing left", small, {0, none}, false},
    };
    for (const NeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitsMemory(loadMemoryNeed(c.load), c.room), c.fits);
    }
}

// Reads the machine the test runs on, so only figures that must be above zero are checked; limits
// differ from one system to another.
TEST(MemoryFit, ReadsThisProcess) {
    const MemoryReadings readings = readMemoryReadings();
    EXPECT_GT(readings.addressUsed, 0);
    EXPECT_GT(readings.dataUsed, 0);
    // Has to stop the test when there is no value, because the next line dereferences it.
    ASSERT_TRUE(readings.available.has_value());
    EXPECT_GT(*readings.available, 0);
}

} // namespace
