/*
 * Turns an errno value into its generic-category message; 0 gives empty.
 */
#include "systemerror.h"

#include <system_error>

namespace quorix {

QString systemErrorText(int error) {
    if (error == 0)
        return {};
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace quorix
