#include "ByteText.hpp"
#include "FileFault.hpp"
#include "RecordFile.hpp"
#include "RecordLimits.hpp"
#include "SafeSave.hpp"

namespace registry {

void saveRecordFile(const QString& fileName, QStringView text) {
    StopSwitch neverStopped;
    saveRecordFile(fileName, text, neverStopped);
}

void saveRecordFile(const QString& fileName, QStringView text, StopSwitch& stop) {
    if (fileName.isEmpty()) {
        throw errorFor(FileFault::CannotCreate, fileName);
    }
    const RecordBytes record = recordBytesAndShapeFromText(text);
    // What the load would refuse is not written.
    if (!fitsRecordBox(record.shape)) {
        throw errorFor(FileFault::ExceedsCapacity, fileName);
    }
    // The typed name becomes bytes here, once.
    const QByteArray name = encodeText(fileName);
    try {
        saveFileBytes(name, record.bytes, stop);
    } catch (const FileFailure& failure) {
        logFailure("save to", name, failure);
        throw errorFor(failure, fileName);
    }
}

} // namespace registry
