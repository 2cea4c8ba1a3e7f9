#pragma once

// What a goods-master operation answers its window: whether it was done, the server's answer,
// and the messages to show in order (the window shows each; none when nothing is said).

#include <QString>
#include <QStringList>

namespace tavrik::goods::master {

inline const QString NoRightText = QStringLiteral(
    "کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات خود با مدير "
    "برنامه تماس بگيريد");
inline const QString InsertErrorText = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString DeleteErrorText = QStringLiteral("خطا در حذف اطلاعات از بانک اطلاعاتي");
inline const QString ChangeErrorText = QStringLiteral("خطا در تغيير دادها در بانک اطلاعاتي");

struct MasterResult
{
    enum class Kind
    {
        Done,     // the server did it
        Refused,  // the server answered a refusal (code)
        NoRight,  // the user lacks the right: nothing was called
        Invalid,  // bad input: nothing was called
        DbError,  // a database error: nothing remains of the call
        NotFound, // the row is gone
    };
    Kind kind = Kind::Done;
    int code = 0;    // RETURN_VALUE when the server answered
    QString newCode; // the code the server gave
    QStringList messages;

    bool done() const { return kind == Kind::Done; }
    static MasterResult noRight()
    {
        MasterResult r;
        r.kind = Kind::NoRight;
        r.messages << NoRightText;
        return r;
    }
};

} // namespace tavrik::goods::master
