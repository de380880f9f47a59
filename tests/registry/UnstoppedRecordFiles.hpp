#pragma once

// The record file's load and save as most tests call them: never asked to stop.

#include "registry/files/RecordFile.hpp"
#include "registry/files/StopSwitch.hpp"

#include <QString>
#include <QStringView>

inline QString loadRecordFile(const QString& fileName) {
    return registry::loadRecordFile(fileName, registry::StopSwitch());
}

inline void saveRecordFile(const QString& fileName, QStringView text) {
    registry::StopSwitch neverStopped;
    registry::saveRecordFile(fileName, text, neverStopped);
}
