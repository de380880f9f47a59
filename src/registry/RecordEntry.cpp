#include "RecordEntry.hpp"

#include "TextPos.hpp"

QString recordHeader(QStringView number) {
    QString header = QStringLiteral("Preschool-");
    header += number;
    header += QLatin1Char(':');
    return header;
}

void startRecord(LineList& records) {
    records.append(QString());
}

void openRecord(LineList& records, QStringView number) {
    const QString header = recordHeader(number);
    const qsizetype found =
        records.findLast([&header](QStringView line) { return line.startsWith(header); });

    if (records.count() == 0) {
        records.append(header);
        return;
    }
    const qsizetype last = records.count() - 1;
    if (found < 0) {
        records.replace(last, header);
    } else if (found < last) {
        const QString record = records.line(found);
        records.remove(found);
        records.replace(records.count() - 1, record);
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
