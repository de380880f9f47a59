#include "registry/RecordEntry.hpp"

#include "registry/TextPos.hpp"

namespace registry {

QString recordHeader(QStringView number) {
    QString header = QStringLiteral("Preschool-");
    header += number;
    header += QLatin1Char(':');
    return header;
}

void startRecord(LineList& records) {
    records.append(QString());
}

namespace {

// Some editors begin a UTF-8 file with a byte-order mark; it is kept, as every
// byte is, but it belongs to the text and not to the first record.
constexpr QChar byteOrderMark(0xFEFF);

bool beginsWithMark(QStringView line) {
    return line.startsWith(byteOrderMark);
}

} // namespace

void openRecord(LineList& records, QStringView number) {
    const QString header = recordHeader(number);
    qsizetype found = records.findLastStartingWith(header);
    // The first line is the last one searched, so only when nothing else matched
    // can it be the record behind a byte-order mark.
    bool markLeadsRecord = false;
    if (found < 0 && records.count() > 0) {
        const QString first = records.line(0);
        markLeadsRecord = beginsWithMark(first) && QStringView(first).sliced(1).startsWith(header);
        if (markLeadsRecord) {
            found = 0;
        }
    }

    if (records.count() == 0) {
        records.append(header);
        return;
    }
    const qsizetype last = records.count() - 1;
    if (found < 0) {
        records.replace(last, header);
    } else if (found < last) {
        QString record = records.line(found);
        if (markLeadsRecord) {
            record.remove(0, 1);
        }
        records.remove(found);
        records.replace(records.count() - 1, record);
        if (markLeadsRecord) {
            // The mark stays where it was, at the start of the text.
            records.replace(0, byteOrderMark + records.line(0));
        }
    }
}

void appendToy(LineList& records, QStringView toy) {
    const qsizetype total = records.count();
    if (total == 0) {
        return;
    }
    QString record = records.line(total - 1);
    if (TextPos(toy, record) == 0) {
        record += QLatin1Char(' ');
        record += toy;
        records.replace(total - 1, record);
    }
}

} // namespace registry
