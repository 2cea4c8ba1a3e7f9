// Server procedures of SMS messaging: new_BulkSms queues one message for later delivery (the
// delivery happens outside the program), New_SendSms records one message a gateway accepted
// with the gateway's message id. Both answer 1; a message without a number or a text, a text
// longer than the column or an id that is not a whole decimal number is refused with -1 and
// nothing is written.
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// Counted in UTF-16 units, as QString::size() counts them, on the text with its outer blanks still
// in place. A longer text is refused by both procedures, never cut.
constexpr int kMaxText = 1000;

// NULL and a text of blanks alone both come out empty, so one isEmpty() test at the caller covers
// a parameter that is missing and one left blank.
QString text(const ProcContext& c, const char* name)
{
    const tavrik::db::Field f = c.in(name);
    return f.isNull() ? QString() : f.toString().trimmed();
}

// Accepts an optional minus and digits whose value fits in 64 signed bits. The limit of 20 is the
// length of the lowest such value, 19 digits and its sign.
bool wholeDecimal(const QString& s)
{
    if (s.isEmpty() || s.size() > 20)
        return false;
    // Checked by hand because toLongLong alone would also take forms such as "+5". A minus passes
    // only in first place with something after it, so "-" and "5-3" both fail.
    for (int i = 0; i < s.size(); ++i)
        if (!(s[i] >= u'0' && s[i] <= u'9') && !(i == 0 && s[i] == u'-' && s.size() > 1))
            return false;
    bool ok = false;
    // The characters alone do not settle the range: 20 nines pass the loop and overflow here,
    // which leaves ok false.
    s.toLongLong(&ok);
    return ok;
}

} // namespace

REGISTER_PROCEDURE(new_BulkSms,
                   {{"To_Name", In, Text},
                    {"To_Number", In, Text},
                    {"SMS_Text", In, Text},
                    {"DateToSend", In, DateTime},
                    {"TimeToSend", In, Text},
                    {"SentDate", In, DateTime}},
                   [](ProcContext& c) {
                       const QString number = text(c, "To_Number");
                       // Kept untrimmed, so that line breaks and blanks at the ends of the message
                       // are stored as they were given; only the test for a blank message trims a
                       // copy.
                       const QString body = c.in("SMS_Text").toString();
                       const tavrik::db::Field date = c.in("DateToSend");
                       // All refusals come before the insert, so -1 means that no row was written.
                       // The day to send is required, while a missing hour or name is let through.
                       if (number.isEmpty() || number.size() > 20 || body.trimmed().isEmpty() ||
                           body.size() > kMaxText || date.isNull())
                           return c.refuse(-1);
                       const tavrik::db::Field sent = c.in("SentDate");
                       // Name and hour are cut to 150 and 8 characters. The number was held to 20
                       // above instead, since a shortened number would be a different one.
                       Query(c.connection(),
                             QStringLiteral("INSERT INTO BulkSms (To_Name, To_Number, SMS_Text, "
                                            "DateToSend, TimeToSend, SentDate) VALUES (:N, :M, "
                                            ":T, :D, :H, :S)"))
                           .bind(QStringLiteral("N"), text(c, "To_Name").left(150))
                           .bind(QStringLiteral("M"), number)
                           .bind(QStringLiteral("T"), body)
                           .bind(QStringLiteral("D"), Value(date.toDateTime()))
                           .bind(QStringLiteral("H"), text(c, "TimeToSend").left(8))
                           .bind(QStringLiteral("S"), sent.isNull()
                                                          ? Value::null(Value::Type::DateTime)
                                                          : Value(sent.toDateTime()))
                           .exec();
                       c.setReturn(1);
                   });

REGISTER_PROCEDURE(New_SendSms,
                   {{"Guy_Code", In, Text},
                    {"PhoneNum", In, Text},
                    {"SmsText", In, Text},
                    {"SendFDate", In, Text},
                    {"SendFTime", In, Text},
                    {"DeliveryCode", In, Text}},
                   [](ProcContext& c) {
                       const QString number = text(c, "PhoneNum");
                       const QString body = c.in("SmsText").toString();
                       const QString id = text(c, "DeliveryCode");
                       // The id is tested after text() has trimmed it, so blanks around the digits
                       // do no harm and the value bound below is exactly the one tested.
                       if (number.isEmpty() || number.size() > 20 || body.isEmpty() ||
                           body.size() > kMaxText || !wholeDecimal(id))
                           return c.refuse(-1);
                       // An absent person code goes in as NULL, apart from an empty one; a present
                       // code is cut to 20 characters.
                       const tavrik::db::Field guy = c.in("Guy_Code");
                       Query(c.connection(),
                             QStringLiteral("INSERT INTO SendSms (Guy_Code, PhoneNum, SmsText, "
                                            "SendFDate, SendFTime, DeliveryCode) VALUES (:G, :P, "
                                            ":T, :D, :H, :C)"))
                           .bind(QStringLiteral("G"), guy.isNull() ? Value::null(Value::Type::Text)
                                                                   : Value(guy.toString().left(20)))
                           .bind(QStringLiteral("P"), number)
                           .bind(QStringLiteral("T"), body)
                           .bind(QStringLiteral("D"), text(c, "SendFDate").left(10))
                           .bind(QStringLiteral("H"), text(c, "SendFTime").left(8))
                           .bind(QStringLiteral("C"), id)
                           .exec();
                       c.setReturn(1);
                   });
