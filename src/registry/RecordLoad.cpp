#include "ByteText.hpp"
#include "FileFault.hpp"
#include "FileRead.hpp"
#include "RecordFile.hpp"
#include "RecordLimits.hpp"

namespace registry {

QString loadRecordFile(const QString& fileName) {
    return loadRecordFile(fileName, StopSwitch());
}

QString loadRecordFile(const QString& fileName, const StopSwitch& stop) {
    if (fileName.isEmpty()) {
        throw errorFor(FileFault::CannotOpen, fileName);
    }
    // The typed name becomes bytes here, once.
    const QByteArray name = encodeText(fileName);
    try {
        // A file larger than the box holds is refused before it is read;
        // every break counts, as the save will write it.
        const QByteArray bytes = readWholeFile(name, RecordBoxCapacity, stop);
        if (!fitsRecordBox(shapeOfRecordBytes(bytes))) {
            fail(FileFault::ExceedsCapacity, "more lines, or a longer line, than the box holds", 0,
                 name);
        }
        stop.check();
        return textFromRecordBytes(bytes);
    } catch (const FileFailure& failure) {
        logFailure("load from", name, failure);
        throw errorFor(failure, fileName);
    }
}

} // namespace registry
