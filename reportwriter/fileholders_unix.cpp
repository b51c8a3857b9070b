#include "fileholders.h"

namespace quorix {

// Only Windows keeps other programs from a file they have open.
QStringList programsHolding(const QStringList &) {
    return {};
}

} // namespace quorix
