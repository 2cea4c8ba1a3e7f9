#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <utility>

namespace tavrik {

// The base of every error the program raises. The message is the text a user or the error log
// reads; what() is the same text in UTF-8 for code that only knows std::exception.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The text of any exception: the message of ours, what() of a foreign one.
inline QString errorMessage(const std::exception& e)
{
    if (const auto* ours = dynamic_cast<const Error*>(&e))
        return ours->message();
    return QString::fromUtf8(e.what());
}

} // namespace tavrik
