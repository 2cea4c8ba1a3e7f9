// Server procedures of the goods groups and sections (GI_Kala).
//
// A group has a two-digit code; a section has its group's code followed by three digits, the
// three that goods codes carry. At most 100 group codes (00-99) and 1000 sections per group
// (000-999). A code the caller proposes is taken as it is, so the central office's codes reach
// a branch unchanged; a proposed code already in use meets PK_GI_Kala and a name already in use
// IX_GI_Kala (the callers tell the two apart by the constraint's name).
//
// Codes handed out here are read and written in one transaction; on PostgreSQL that
// transaction first takes an advisory lock that only these creations take, so two stations
// creating groups at once do not compute one code (on SQLite the write lock serialises them).
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::Clock;
using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

constexpr int kMaxGroups = 100;
constexpr int kMaxSections = 1000;

void lockCodes(Connection& c)
{
    if (!c.isSQLite())
        Query(c, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema() || "
                                "'.GI_Kala'))"))
            .exec();
}

bool digitsOnly(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// A picture parameter pair as it is stored: both NULL without a picture.
std::pair<Value, Value> picture(ProcContext& c, const char* blob, const char* type)
{
    const QByteArray bytes = c.in(blob).toBytes();
    if (c.in(blob).isNull() || bytes.isEmpty())
        return {Value::null(Value::Type::Bytes), Value::null(Value::Type::Text)};
    return {Value(bytes), Value(c.in(type).toString().trimmed().toLower().left(3))};
}

void insertRow(Connection& db, const QString& code, const QString& name, const Value& parent,
               int level, bool readOnly, const std::pair<Value, Value>& pic)
{
    Query(db, QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl, ReadOnly, "
                             "Tarikh, GI_Pic, GI_PicType) VALUES (:C, :N, :P, :L, :R, :T, :Pic, "
                             ":PicT)"))
        .bind(QStringLiteral("C"), code)
        .bind(QStringLiteral("N"), name)
        .bind(QStringLiteral("P"), parent)
        .bind(QStringLiteral("L"), level)
        .bind(QStringLiteral("R"), readOnly ? 1 : 0)
        .bind(QStringLiteral("T"), Clock::now())
        .bind(QStringLiteral("Pic"), pic.first)
        .bind(QStringLiteral("PicT"), pic.second)
        .exec();
}

} // namespace

// Answers 1 with the new code in NewCode; -1 when no group code is left (the greatest one is
// 99), -2 when a proposed code is not one or two digits.
REGISTER_PROCEDURE(New_Kala_Group,
                   {{"GI_Name", In, Text},
                    {"Readonly", In, Bool},
                    {"NewCode", InOut, Text},
                    {"GI_Pic", In, Bytes},
                    {"GI_PicType", In, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       lockCodes(db);
                       QString code = c.in("NewCode").toString().trimmed();
                       if (!code.isEmpty()) {
                           if (!digitsOnly(code) || code.size() > 2) {
                               c.refuse(-2);
                               return;
                           }
                           code = code.rightJustified(2, u'0');
                       } else {
                           // The greatest group code decides, also one made elsewhere.
                           Query q(db, QStringLiteral("SELECT GI_Code FROM GI_Kala WHERE "
                                                      "(GI_PCode IS NULL OR GI_PCode = '' OR "
                                                      "GI_PCode = '0') AND GI_Lvl = 1"));
                           q.exec();
                           int highest = 0;
                           while (q.next()) {
                               const QString g = q.at(0).toString().trimmed();
                               if (digitsOnly(g) && g.size() <= 2)
                                   highest = std::max(highest, g.toInt());
                           }
                           if (highest + 1 >= kMaxGroups) {
                               c.refuse(-1);
                               return;
                           }
                           code = QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0'));
                       }
                       insertRow(db, code, c.in("GI_Name").toString(),
                                 Value::null(Value::Type::Text), 1, c.in("Readonly").toBool(),
                                 picture(c, "GI_Pic", "GI_PicType"));
                       c.out(QStringLiteral("NewCode"), code);
                       c.setReturn(1);
                   });

// Answers 1 with the section's whole code in NewCode; -1 when KG_Code is not a group, -2 when
// the group has 1000 sections, -3 when a proposed number is not one to three digits. A
// proposal is the section's own number (the three digits after the group's code).
REGISTER_PROCEDURE(New_Kala_Item,
                   {{"KG_Code", In, Text},
                    {"KI_Name", In, Text},
                    {"NewCode", InOut, Text},
                    {"KI_Pic", In, Bytes},
                    {"KI_PicType", In, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       lockCodes(db);
                       const QString group = c.in("KG_Code").toString().trimmed();
                       if (group.isEmpty() ||
                           !Query(db, QStringLiteral("SELECT 1 FROM GI_Kala WHERE GI_Code = :G "
                                                     "AND GI_Lvl = 1"))
                                .bind(QStringLiteral("G"), group)
                                .first()) {
                           c.refuse(-1);
                           return;
                       }
                       QString number = c.in("NewCode").toString().trimmed();
                       Query q(db, QStringLiteral("SELECT GI_Code FROM GI_Kala WHERE GI_PCode = "
                                                  ":G"));
                       q.bind(QStringLiteral("G"), group).exec();
                       std::vector<bool> taken(kMaxSections, false);
                       int count = 0;
                       int highest = 0;
                       while (q.next()) {
                           ++count;
                           const QString s = q.at(0).toString().trimmed();
                           const QString tail = s.mid(group.size());
                           if (s.startsWith(group) && digitsOnly(tail) && tail.size() == 3) {
                               taken[size_t(tail.toInt())] = true;
                               highest = std::max(highest, tail.toInt());
                           }
                       }
                       if (!number.isEmpty()) {
                           if (!digitsOnly(number) || number.size() > 3) {
                               c.refuse(-3);
                               return;
                           }
                           number = number.rightJustified(3, u'0');
                       } else {
                           if (count >= kMaxSections) {
                               c.refuse(-2);
                               return;
                           }
                           // The next after the greatest, else the first number left free.
                           int next = highest + 1;
                           if (next >= kMaxSections) {
                               next = 0;
                               while (next < kMaxSections && taken[size_t(next)])
                                   ++next;
                               if (next >= kMaxSections) {
                                   c.refuse(-2);
                                   return;
                               }
                           }
                           number = QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
                       }
                       const QString code = group + number;
                       insertRow(db, code, c.in("KI_Name").toString(), Value(group), 2, false,
                                 picture(c, "KI_Pic", "KI_PicType"));
                       c.out(QStringLiteral("NewCode"), code);
                       c.setReturn(1);
                   });

// The name and picture of a group or section. Answers 1; 0 when there is no such row, -1 for
// a row the central office made (its name is kept).
REGISTER_PROCEDURE(
    Edit_Kala_Group,
    {{"GI_Code", In, Text}, {"GI_Name", In, Text}, {"GI_Pic", In, Bytes}, {"GI_PicType", In, Text}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const QString code = c.in("GI_Code").toString().trimmed();
        Query row(db, QStringLiteral("SELECT ReadOnly FROM GI_Kala WHERE GI_Code "
                                     "= :C"));
        row.bind(QStringLiteral("C"), code);
        if (!row.first()) {
            c.setReturn(0);
            return;
        }
        if (row.at(0).toInt() == 1) {
            c.refuse(-1);
            return;
        }
        const auto pic = picture(c, "GI_Pic", "GI_PicType");
        Query(db, QStringLiteral("UPDATE GI_Kala SET GI_Name = :N, GI_Pic = :P, "
                                 "GI_PicType = :T WHERE GI_Code = :C"))
            .bind(QStringLiteral("N"), c.in("GI_Name").toString())
            .bind(QStringLiteral("P"), pic.first)
            .bind(QStringLiteral("T"), pic.second)
            .bind(QStringLiteral("C"), code)
            .exec();
        c.setReturn(1);
    });

// Answers 1 when the row is gone; -1 a group that still has sections, -2 a group or section
// that goods are filed under, -5 no such row.
REGISTER_PROCEDURE(Del_GI_Kala, {{"GI_Code", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString code = c.in("GI_Code").toString().trimmed();
    const auto any = [&db, &code](const char* sql) {
        return Query(db, QString::fromLatin1(sql)).bind(QStringLiteral("C"), code).first();
    };
    if (!any("SELECT 1 FROM GI_Kala WHERE GI_Code = :C")) {
        c.refuse(-5);
        return;
    }
    if (any("SELECT 1 FROM GI_Kala WHERE GI_PCode = :C")) {
        c.refuse(-1);
        return;
    }
    if (any("SELECT 1 FROM KalaId WHERE K_GI = :C")) {
        c.refuse(-2);
        return;
    }
    Query(db, QStringLiteral("DELETE FROM GI_Kala WHERE GI_Code = :C"))
        .bind(QStringLiteral("C"), code)
        .exec();
    c.setReturn(1);
});
