#pragma once

#include "registry/files/StopSwitch.hpp"

#include <QByteArray>
#include <QByteArrayView>

namespace registry {

// Puts bytes under the file name path (bytes as typed): the file that path
// leads to through symbolic links gets them, and the old bytes stay whole
// until the new ones are whole on disk, whatever fails and whenever the power
// goes. The file is locked while it is replaced, and the file locked is the
// file replaced. Throws FileFailure: CannotCreate (nothing was written: also
// for a name no file can have, such as one with a NUL byte, and for an
// append-only folder, where the save could not tidy up) or StreamWrite
// (writing or syncing failed; the old bytes are still there, unless only the
// last sync of the folder failed). Throws Stopped when stop is asked before
// the new bytes go under the name, having tidied up as after a failure.
void saveFileBytes(const QByteArray& path, QByteArrayView bytes, StopSwitch& stop);

} // namespace registry
