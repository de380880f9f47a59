#pragma once

#include <QString>
#include <cstdint>

enum TWorkMode : std::uint8_t {
    modeAdd = 0,
    modeFile = 1,
    modeShow = 2,
};

// The mode the mode buttons chose last; modeAdd at start.
extern TWorkMode WorkMode;

// The file name the user confirmed last in File mode; empty at start.
extern QString RecordFileName;
