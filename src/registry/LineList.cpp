#include "LineList.hpp"

#include "Errors.hpp"

namespace registry {

qsizetype LineList::findLast(const std::function<bool(QStringView)>& matches) const {
    for (qsizetype index = count() - 1; index >= 0; --index) {
        if (matches(line(index))) {
            return index;
        }
    }
    return -1;
}

qsizetype LineList::findLastStartingWith(QStringView prefix) const {
    return findLast([prefix](QStringView line) { return line.startsWith(prefix); });
}

void LineList::forEachLine(const std::function<void(QStringView)>& visit) const {
    const qsizetype total = count();
    for (qsizetype index = 0; index < total; ++index) {
        visit(line(index));
    }
}

void LineList::checkIndex(qsizetype index) const {
    if (index < 0 || index >= count()) {
        throw registry::listIndexError(index);
    }
}

} // namespace registry
