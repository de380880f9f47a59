#include "registry/ByteText.hpp"
#include "registry/files/FileFailure.hpp"
#include "registry/files/RecordFile.hpp"
#include "registry/files/RecordLimits.hpp"
#include "registry/files/SafeSave.hpp"

namespace registry {

void saveRecordFile(const QString& fileName, QStringView text, StopSwitch& stop) {
    if (fileName.isEmpty()) {
        throw errorFor(FileFailureKind::CannotCreate, fileName);
    }
    const RecordBytes record = recordBytesAndShapeFromText(text);
    // What the load would refuse is not written.
    if (!fitsRecordBox(record.shape)) {
        throw errorFor(FileFailureKind::ExceedsCapacity, fileName);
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
