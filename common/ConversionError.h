#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <stdexcept>

namespace tavrik {

// A text that should hold a number or a date does not (a bad date field, a digit group that is
// not a number). Raised by the date-text and words routines; never undefined behaviour.
class ConversionError : public Error
{
public:
    using Error::Error;
};

} // namespace tavrik
