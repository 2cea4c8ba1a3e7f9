#pragma once

#include <QString>
#include <stdexcept>

namespace tavrik {

// A text that should hold a number or a date does not (a bad date field, a digit group that is
// not a number). Raised by the date-text and words routines; never undefined behaviour.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavrik
