// Whether a load fits in the memory the process may still take: what the
// system files say, what room the limits leave, and what a load needs.
#include "registry/MemoryFit.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace registry;

namespace {

constexpr qint64 mib = qint64{1} << 20;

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
    EXPECT_EQ(cgroupValueOf("max\n"), std::nullopt);
    EXPECT_EQ(cgroupValueOf("1073741824\n"), qint64{1} << 30);
    EXPECT_EQ(cgroupValueOf("0"), 0);
    EXPECT_EQ(cgroupValueOf(""), std::nullopt);
    EXPECT_EQ(cgroupValueOf("-5"), std::nullopt);

    EXPECT_EQ(cgroupPathOf("0::/user.slice/user-1000.slice/session-2.scope\n"),
              QByteArray("/user.slice/user-1000.slice/session-2.scope"));
    EXPECT_EQ(cgroupPathOf("0::/\n"), QByteArray());
    // cgroup v1 lines name their controllers: no v2 group among them.
    EXPECT_EQ(cgroupPathOf("12:memory:/user.slice\n1:name=systemd:/user.slice\n"), std::nullopt);
    EXPECT_EQ(cgroupPathOf("12:memory:/a\n0::/b/\n"), QByteArray("/b"));
    EXPECT_EQ(cgroupPathOf(""), std::nullopt);
}

struct RoomCase {
    const char* name;
    MemoryReadings readings;
    std::optional<qint64> address;
    std::optional<qint64> resident;
};

TEST(MemoryFit, RoomIsTheLeastAnyLimitLeaves) {
    const std::vector<RoomCase> cases = {
        {"no limit", {}, std::nullopt, std::nullopt},
        {"ulimit -v",
         {.addressLimit = 1024 * mib, .addressUsed = 300 * mib},
         724 * mib,
         std::nullopt},
        {"ulimit -d tighter than -v",
         {.addressLimit = 2048 * mib,
          .addressUsed = 300 * mib,
          .dataLimit = 500 * mib,
          .dataUsed = 200 * mib},
         300 * mib,
         std::nullopt},
        {"a limit already passed",
         {.addressLimit = 100 * mib, .addressUsed = 300 * mib},
         0,
         std::nullopt},
        {"cgroup", {.groupLimit = 1024 * mib, .groupUsed = 1000 * mib}, std::nullopt, 24 * mib},
        {"MemAvailable below the cgroup's room",
         {.groupLimit = 4096 * mib, .groupUsed = 0, .available = 900 * mib},
         std::nullopt,
         900 * mib},
        {"every limit",
         {.addressLimit = 3000 * mib,
          .addressUsed = 1000 * mib,
          .dataLimit = 2500 * mib,
          .dataUsed = 200 * mib,
          .groupLimit = 2000 * mib,
          .groupUsed = 1500 * mib,
          .available = 800 * mib},
         2000 * mib,
         500 * mib},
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
constexpr LoadMemory largest{.newLines = 4'194'305, .newCharacters = 62'914'560};
constexpr LoadMemory small{.newLines = 10, .newCharacters = 300};

TEST(MemoryFit, LoadFitsOrNot) {
    const std::vector<NeedCase> cases = {
        {"no limit", largest, {}, true},
        {"a small register in little room", small, {.address = 100 * mib}, true},
        {"the largest in room for what was measured, without a margin",
         largest,
         {.address = 1600 * mib},
         false},
        {"the largest with room to spare",
         largest,
         {.address = 2100 * mib, .resident = 1100 * mib},
         true},
        {"the largest where resident memory is short",
         largest,
         {.address = 4000 * mib, .resident = 700 * mib},
         false},
        {"the largest over another large register, which it replaces",
         {.newLines = 4'194'305,
          .newCharacters = 62'914'560,
          .oldLines = 4'194'305,
          .oldCharacters = 62'914'560},
         {.address = 1100 * mib, .resident = 600 * mib},
         true},
        {"the largest over a small register, which stays whole while it fills",
         {.newLines = 4'194'305,
          .newCharacters = 62'914'560,
          .oldLines = 1000,
          .oldCharacters = 30'000},
         {.address = 1100 * mib, .resident = 600 * mib},
         false},
        {"nothing left", small, {.address = 0}, false},
    };
    for (const NeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitsMemory(loadMemoryNeed(c.load), c.room), c.fits);
    }
}

TEST(MemoryFit, ReadsThisProcess) {
    const MemoryReadings readings = readMemoryReadings();
    EXPECT_GT(readings.addressUsed, 0);
    EXPECT_GT(readings.dataUsed, 0);
    ASSERT_TRUE(readings.available.has_value());
    EXPECT_GT(*readings.available, 0);
}

} // namespace
