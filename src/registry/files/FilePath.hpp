#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// File names as the system takes them: bytes, from the typed name to every
// call that uses it. A name is never turned into text and back, which would
// change bytes that are not UTF-8 (and so name another file).
namespace registry {

// A name in a folder: "sub/x.txt" is "x.txt" in "sub", "x.txt" is "x.txt" in ".".
struct FolderEntry {
    QByteArray folder;
    QByteArray name;
};

// Whether some file could ever have the name path: no NUL byte (every call
// would read the name only up to it, and so name another file), and no more
// bytes than a call takes. An empty name is none either.
[[nodiscard]] bool couldNameAFile(QByteArrayView path);

// The file that path leads to once symbolic links at its end are followed, as
// open() would follow them; a link's relative target counts from the link's
// folder. A name that does not exist leads to itself. nullopt for a chain of
// links that does not end.
[[nodiscard]] std::optional<QByteArray> followLinks(const QByteArray& path);

// The folder and the last name of path; nullopt when the last component names no
// file of its own ("", "dir/", ".", "..").
[[nodiscard]] std::optional<FolderEntry> splitPath(const QByteArray& path);

// The longest name, in bytes, that the open folder takes.
[[nodiscard]] qsizetype longestNameIn(int folder);

// A fresh name beside name in a folder whose names hold at most nameMax bytes:
// as much of name as fits, a dot, six random letters or digits, then tag. Only
// whole UTF-8 characters of name are kept, so the name still reads as text.
[[nodiscard]] QByteArray besideName(QByteArrayView name, qsizetype nameMax, QByteArrayView tag);

} // namespace registry
