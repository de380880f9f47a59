#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTemporaryDir>

namespace harness {

// Replaces the file's contents with bytes; false when it cannot.
[[nodiscard]] bool writeFile(const QString& path, QByteArrayView bytes);

// The file's bytes; "<missing>" when it cannot be read.
[[nodiscard]] QByteArray contentsOf(const QString& path);

// A temporary folder for the files of a test, which enter() makes the
// current folder, so that names typed in the window may be relative to it.
class TestFolder {
public:
    // False when the folder could not be made or entered.
    [[nodiscard]] bool enter() const;
    [[nodiscard]] QString path() const { return folder_.path(); }
    [[nodiscard]] QString pathOf(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
};

// What saving the bytes, once loaded, writes: each CR LF, lone CR and lone LF
// made CR LF, and a last line without a break given one.
[[nodiscard]] QByteArray normalisedBreaks(QByteArrayView bytes);

} // namespace harness
