#pragma once

#include "platform/base/Error.h"

namespace tavrik::net {

// A network call that did not give the answer it was made for. The message is the text a log or
// a caller's error box reads; the kind says what went wrong for code that must tell them apart.
class NetError : public Error
{
public:
    enum class Kind
    {
        Address,   // the address is not usable (no host, or plain http where it is not allowed)
        Busy,      // a call made while another waits on the same thread
        Timeout,   // connect, read or the total deadline ran out
        Tls,       // the peer's certificate or the TLS handshake was not accepted
        Transport, // refused, reset, host not found, closed without an answer
        Status,    // an HTTP status that is not success
        TooLarge,  // the reply is larger than the call allows
        Malformed, // the reply cannot be read as what the call expects
        Fault      // the peer answered with a fault of its own (SOAP)
    };

    NetError(Kind kind, QString message, int httpStatus = 0)
        : Error(std::move(message)), m_kind(kind), m_status(httpStatus)
    {
    }
    Kind kind() const noexcept { return m_kind; }
    int httpStatus() const noexcept { return m_status; }

private:
    Kind m_kind;
    int m_status;
};

} // namespace tavrik::net
