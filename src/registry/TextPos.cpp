#include "registry/TextPos.hpp"

#include <algorithm>

namespace registry {

qsizetype TextPos(QStringView needle, QStringView text) noexcept {
    if (needle.isEmpty() || text.isEmpty()) {
        return 0;
    }
    return text.indexOf(needle) + 1;
}

void deleteChars(QString& text, qsizetype position, qsizetype count) {
    if (position < 1 || position > text.size() || count <= 0) {
        return;
    }
    text.remove(position - 1, std::min(count, text.size() - position + 1));
}

} // namespace registry
