#pragma once

#include <QString>
#include <stdexcept>

namespace tavrik::report {

// Any failure of the report engine: a template that cannot be read, an expression that cannot
// be compiled or computed, an export that cannot be written. The message is for the user.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavrik::report
