#pragma once

#include <QStringView>
#include <array>

namespace registry {

// The three lists that fill the choice list; entry 0 of each is the blank entry.

inline constexpr std::array<QStringView, 8> ToyNames{
    u"", u"kubiky", u"konstructor", u"kukly", u"mashinky", u"lego", u"piramidy", u"velosiped",
};

inline constexpr std::array<QStringView, 3> FileOperations{
    u"",
    u"save to file",
    u"load from file",
};

inline constexpr std::array<QStringView, 4> QueryFunctions{
    u"",
    u"Full toys list in all preschool",
    u"Present in all preschool",
    u"No present in all preschool",
};

} // namespace registry
