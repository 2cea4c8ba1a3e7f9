#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <stdexcept>

namespace tavrik::report {

// Any failure of the report engine: a template that cannot be read, an expression that cannot
// be compiled or computed, an export that cannot be written. The message is for the user.
class ReportError : public tavrik::Error
{
public:
    using tavrik::Error::Error;
};

} // namespace tavrik::report
