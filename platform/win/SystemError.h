#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <stdexcept>

namespace tavrik::win {

// The operating system refused a request; the message is the system's text.
class SystemError : public tavrik::Error
{
public:
    using tavrik::Error::Error;
};

} // namespace tavrik::win
