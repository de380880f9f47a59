#pragma once

#include "registry/LineList.hpp"

#include <QString>
#include <QStringView>

namespace registry {

// "Preschool-" + number + ":", the text a record line begins with.
[[nodiscard]] QString recordHeader(QStringView number);

// Adds the empty line that stands ready for the record about to be named.
void startRecord(LineList& records);

// Makes the record of this number the open (last) record: the last line that
// begins with its header moves to the end in place of the empty open record,
// or a new header is written there when no line has it.
void openRecord(LineList& records, QStringView number);

// Appends " " + toy to the open record unless the record already contains the
// toy's name; the blank toy is never found, so it appends a single space. With
// no lines at all there is no open record and nothing changes.
void appendToy(LineList& records, QStringView toy);

} // namespace registry
