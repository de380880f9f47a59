#pragma once

#include "registry/files/FileFailure.hpp"
#include "registry/files/SaveSteps.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <sys/stat.h>

// The copy of the old bytes that a rewrite in place keeps beside the file is
// named <name>.XXXXXX.<new>.<old>.old once it is whole, where new and old are
// the FNV-1a hashes of the new bytes and of the old ones, 16 hex digits each.
// A copy under such a name tells the next load or save of the file that a
// rewrite was under way; the file's bytes tell whether it got to its end (they
// hash as new) or never began (as old), and the copy's whether it still holds
// the old register whole.
namespace registry {

// The hash of the file's bytes, read from its start, as the copy's name
// writes it; nullopt where the file cannot be read.
[[nodiscard]] std::optional<QByteArray> hashOfFile(int fd);

// The tag that besideName() puts after the six letters of the copy of a
// rewrite from old bytes that hash as oldHash to newBytes.
[[nodiscard]] QByteArray rewriteCopyTag(QByteArrayView newBytes, const QByteArray& oldHash);

// Whether a copy under that name would be found beside the target: its
// whole name and the tag fit in one name of the folder.
[[nodiscard]] bool rewriteCopyFits(const SaveTarget& target);

// Puts the target right after a rewrite in place that did not get to its end
// (killed, or the power lost): where a copy beside it says one was under way
// and the file holds neither the old bytes nor the new ones, the old bytes go
// back from the copy and are synced; then the copy goes. original is the
// target, open for reading (for writing too where writable) and locked.
// Throws FileFailure with fault, naming the copy, where the old bytes are
// needed and cannot go back: the file may not be written, the copy is not
// whole, or it is not to be trusted (made by someone who could not have
// written the file anyway), or there is more than one.
void recoverInterruptedRewrite(const SaveTarget& target, int original, bool writable,
                               const struct stat& originalStatus, FileFailureKind fault);

// The same before a load of the file path leads to, which is opened and
// locked for it only where a copy is found (throws CannotOpen).
void recoverBeforeLoad(const QByteArray& path);

} // namespace registry
