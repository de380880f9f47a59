#include "registry/ByteText.hpp"
#include "registry/files/FileFailure.hpp"
#include "registry/files/FileRead.hpp"
#include "registry/files/RecordFile.hpp"
#include "registry/files/RecordLimits.hpp"

namespace registry {

QString loadRecordFile(const QString& fileName, const StopSwitch& stop) {
    if (fileName.isEmpty()) {
        throw errorFor(FileFailureKind::CannotOpen, fileName);
    }
    // The typed name becomes bytes here, once.
    const QByteArray name = encodeText(fileName);
    try {
        // A file larger than the box holds is refused before it is read;
        // every break counts, as the save will write it.
        const QByteArray bytes = readWholeFile(name, RecordBoxCapacity, stop);
        if (!fitsRecordBox(shapeOfRecordBytes(bytes))) {
            fail(FileFailureKind::ExceedsCapacity,
                 "more lines, or a longer line, than the box holds", 0, name);
        }
        stop.check();
        return textFromRecordBytes(bytes);
    } catch (const FileFailure& failure) {
        logFailure("load from", name, failure);
        throw errorFor(failure, fileName);
    }
}

} // namespace registry
