#pragma once

// TQV_RADIN: the calls the Radin scale vendor's COM server offers (a message to a scale, one
// or all memory slots, formatting, versions). The server is a Windows component with no form
// on this system: create() gives the stand-in, whose every call answers kRadinUnreachable, so
// the windows say that the scale cannot be reached from here. Each call answers 0 or the code
// of its failure.

#include <QString>
#include <memory>

namespace tavrik::devices {

inline constexpr int kRadinUnreachable = -2147221164; // class not registered (REGDB_E_CLASSNOTREG)

class TQV_RADIN
{
public:
    virtual ~TQV_RADIN() = default;
    virtual int Send_Message(const QString& ip, int port, const QString& message, int& result) = 0;
    virtual int Send_SinglePLU(const QString& ip, int port, const QString& plu, int& result) = 0;
    virtual int Send_AllPlu(const QString& a, const QString& b, const QString& c, int& result) = 0;
    virtual int _FormatPlu(const QString& a, const QString& b, int& result) = 0;
    virtual int _GetDllVer(QString& version) = 0;
    virtual int _GetSoftVer(const QString& a, const QString& b, QString& version) = 0;

    // The server of this system: the stand-in that cannot reach a scale.
    static std::unique_ptr<TQV_RADIN> create();
    void destory() {}
};

// "The scale cannot be reached from this system" with the code, for the information box.
QString RadinUnreachableText(int code);

} // namespace tavrik::devices
