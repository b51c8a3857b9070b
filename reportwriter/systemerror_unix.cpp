#include "systemerror.h"

#include <cerrno>
#include <system_error>

namespace quorix {

int lastSystemError() {
    return errno;
}

void clearSystemError() {
    errno = 0;
}

QString systemErrorText(int error) {
    if (error == 0)
        return {};
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace quorix
