/*
 * Supplies the TQV_RADIN object of this system, which contacts no scale and keeps no state. The
 * message, slot and format calls put the same failure code in result and in the return value, so a
 * caller may test either one. create() hands the caller a new object to own, and
 * RadinUnreachableText turns a code into the message for the user.
 */
#include "devices/scales/RadinScale.h"

namespace tavrik::devices {

namespace {

class UnreachableRadin final : public TQV_RADIN
{
public:
    int Send_Message(const QString&, int, const QString&, int& result) override
    {
        result = kRadinUnreachable;
        return kRadinUnreachable;
    }
    int Send_SinglePLU(const QString&, int, const QString&, int& result) override
    {
        result = kRadinUnreachable;
        return kRadinUnreachable;
    }
    int Send_AllPlu(const QString&, const QString&, const QString&, int& result) override
    {
        result = kRadinUnreachable;
        return kRadinUnreachable;
    }
    int _FormatPlu(const QString&, const QString&, int& result) override
    {
        result = kRadinUnreachable;
        return kRadinUnreachable;
    }
    int _GetDllVer(QString& version) override
    {
        // Emptied so that a caller's earlier text cannot pass for a version.
        version.clear();
        return kRadinUnreachable;
    }
    int _GetSoftVer(const QString&, const QString&, QString& version) override
    {
        version.clear();
        return kRadinUnreachable;
    }
};

} // namespace

std::unique_ptr<TQV_RADIN> TQV_RADIN::create()
{
    return std::make_unique<UnreachableRadin>();
}

QString RadinUnreachableText(int code)
{
    return QStringLiteral("ارتباط مستقیم با ترازوی رادین از این سیستم ممکن نیست (سرویس ارتباطی "
                          "سازنده ترازو فقط در ویندوز وجود دارد).\r\nبرای انتقال کالاها از فایل "
                          "plu.txt استفاده نمایید.\r\nکد خطا: ") +
           QString::number(code);
}

} // namespace tavrik::devices
