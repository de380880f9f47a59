#include "ByteText.hpp"
#include "FileFault.hpp"
#include "FileRead.hpp"
#include "RecordFile.hpp"
#include "RecordLimits.hpp"

namespace registry {

QString loadRecordFile(const QString& fileName) {
    if (fileName.isEmpty()) {
        throw errorFor(FileFault::CannotOpen, fileName);
    }
    try {
        // The typed name becomes bytes here, once. A file larger than the box
        // holds is refused before it is read; every break counts, as the save
        // will write it.
        const QByteArray bytes = readWholeFile(encodeText(fileName), RecordBoxCapacity);
        if (!fitsRecordBox(shapeOfRecordBytes(bytes))) {
            throw FileFailure{FileFault::ExceedsCapacity};
        }
        return textFromRecordBytes(bytes);
    } catch (const FileFailure& failure) {
        throw errorFor(failure.fault, fileName);
    }
}

} // namespace registry
