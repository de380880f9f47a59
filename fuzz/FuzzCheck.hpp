#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdio>
#include <cstdlib>

// Helpers shared by the fuzz targets: a failed property prints what it was
// about and aborts, which libFuzzer reports as a crash and saves the input of.
namespace fuzzcheck {

// Every code unit: printable ASCII as itself, anything else as \uXXXX.
inline void print(const char* label, QStringView text) {
    std::fprintf(stderr, "  %s (%lld units): \"", label, static_cast<long long>(text.size()));
    for (const QChar unit : text) {
        const char16_t value = unit.unicode();
        if (value >= 0x20 && value < 0x7F && value != u'\\') {
            std::fputc(static_cast<char>(value), stderr);
        } else {
            std::fprintf(stderr, "\\u%04X", unsigned{value});
        }
    }
    std::fputs("\"\n", stderr);
}

inline void print(const char* label, QByteArrayView bytes) {
    std::fprintf(stderr, "  %s (%lld bytes):", label, static_cast<long long>(bytes.size()));
    for (const char byte : bytes) {
        std::fprintf(stderr, " %02x", unsigned{static_cast<unsigned char>(byte)});
    }
    std::fputc('\n', stderr);
}

[[noreturn]] inline void fail(const char* property) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::fflush(stderr);
    std::abort();
}

// Fails with the property's text when it does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::fuzzcheck::fail(#condition);                                                         \
        }                                                                                          \
    } while (false)

// As FUZZ_CHECK, and prints the two values compared first.
#define FUZZ_CHECK_EQ(actual, expected)                                                            \
    do {                                                                                           \
        if (!((actual) == (expected))) {                                                           \
            ::fuzzcheck::print("actual", actual);                                                  \
            ::fuzzcheck::print("expected", expected);                                              \
            ::fuzzcheck::fail(#actual " == " #expected);                                           \
        }                                                                                          \
    } while (false)

} // namespace fuzzcheck
