#pragma once

#include <QString>
#include <stdexcept>

namespace tavrik::win {

// The operating system refused a request; the message is the system's text.
class SystemError : public std::runtime_error
{
public:
    explicit SystemError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavrik::win
