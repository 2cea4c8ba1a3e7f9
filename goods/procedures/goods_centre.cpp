// Server procedures of the goods masters a branch takes from its central office: the values of
// the five goods properties under the centre's own ids (New_KProp1 … New_KProp5), and the
// retail discounts with their goods (New_RetailDiscount, Del_RetailDiscount). The goods of a
// new discount come in the connection's temporary table TmpKalaRetail_Discount, which its
// caller fills on the same connection.
#include "common/Money.h"
#include "goods/master/PropertyValues.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QDate>

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;
using tavrik::goods::master::KalaPropertyType;
using tavrik::goods::master::PropertyTableOf;

namespace {

constexpr int kPropNameWidth = 100;
constexpr int kPropDescWidth = 250;

// Answers 1; -1 an empty name, -2 the proposed id is another value's. Sn_PropID 0 or none
// lets the server choose the next id.
void newPropertyValue(ProcContext& c, KalaPropertyType t)
{
    Connection& db = c.connection();
    if (!db.isSQLite())
        Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema() || "
                                 "'.Kala_Prop'))"))
            .exec();
    const QString name = c.in("KPr_Name").toString().trimmed();
    if (name.isEmpty())
        return c.refuse(-1);
    const auto p = PropertyTableOf(t);
    qint64 id = c.in("Sn_PropID").isNull() ? 0 : c.in("Sn_PropID").toInt64();
    if (id > 0) {
        Query taken(db, QStringLiteral("SELECT 1 FROM &T WHERE &K = :I"));
        taken.macro(QStringLiteral("T"), p.table)
            .macro(QStringLiteral("K"), p.key)
            .bind(QStringLiteral("I"), id);
        if (taken.first())
            return c.refuse(-2);
    } else {
        Query next(db, QStringLiteral("SELECT COALESCE(MAX(&K), 0) + 1 FROM &T"));
        next.macro(QStringLiteral("K"), p.key).macro(QStringLiteral("T"), p.table);
        next.first();
        id = next.at(0).toInt64();
    }
    const QString desc = c.in("KPr_Desc").toString().trimmed();
    Query(db, QStringLiteral("INSERT INTO &T (&K, KPr_Name, KPr_Desc) VALUES (:I, :N, :D)"))
        .macro(QStringLiteral("T"), p.table)
        .macro(QStringLiteral("K"), p.key)
        .bind(QStringLiteral("I"), id)
        .bind(QStringLiteral("N"), name.left(kPropNameWidth))
        .bind(QStringLiteral("D"),
              desc.isEmpty() ? Value::null(Value::Type::Text) : Value(desc.left(kPropDescWidth)))
        .exec();
    c.setReturn(1);
}

// "yyyy/MM/dd" or "yyyy-MM-dd" (the calendar date the centre sent); invalid when neither.
QDate centreDiscountDate(const QString& text)
{
    const QString t = text.trimmed().left(10);
    QDate d = QDate::fromString(t, QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d;
}

// "HH:mm:ss" or "HH:mm", else the default.
QString centreDiscountTime(const QString& text, const QString& fallback)
{
    const QString t = text.trimmed();
    if (QTime::fromString(t, QStringLiteral("HH:mm:ss")).isValid())
        return t;
    if (QTime::fromString(t, QStringLiteral("HH:mm")).isValid())
        return t + QStringLiteral(":00");
    return fallback;
}

} // namespace

REGISTER_PROCEDURE(New_KProp1,
                   {{"Sn_PropID", In, Int}, {"KPr_Name", In, Text}, {"KPr_Desc", In, Text}},
                   [](ProcContext& c) { newPropertyValue(c, KalaPropertyType::KPT1); });
REGISTER_PROCEDURE(New_KProp2,
                   {{"Sn_PropID", In, Int}, {"KPr_Name", In, Text}, {"KPr_Desc", In, Text}},
                   [](ProcContext& c) { newPropertyValue(c, KalaPropertyType::KPT2); });
REGISTER_PROCEDURE(New_KProp3,
                   {{"Sn_PropID", In, Int}, {"KPr_Name", In, Text}, {"KPr_Desc", In, Text}},
                   [](ProcContext& c) { newPropertyValue(c, KalaPropertyType::KPT3); });
REGISTER_PROCEDURE(New_KProp4,
                   {{"Sn_PropID", In, Int}, {"KPr_Name", In, Text}, {"KPr_Desc", In, Text}},
                   [](ProcContext& c) { newPropertyValue(c, KalaPropertyType::KPT4); });
REGISTER_PROCEDURE(New_KProp5,
                   {{"Sn_PropID", In, Int}, {"KPr_Name", In, Text}, {"KPr_Desc", In, Text}},
                   [](ProcContext& c) { newPropertyValue(c, KalaPropertyType::KPT5); });

// A discount under the centre's id SugRD_ID with the goods of TmpKalaRetail_Discount (Kind 1:
// K_Price is an amount off each unit; 0: a percentage). Answers 1; -1 no id, -2 the id is
// another discount's, -3 a start date that is not a date or an end before the start, -4 a goods
// code the branch does not have. An empty start date is the earliest day, an empty end date
// the last day the table holds; empty times are the whole day.
REGISTER_PROCEDURE(
    New_RetailDiscount,
    {{"SugRD_ID", In, Int},
     {"Dis_FromDate", In, Text},
     {"Dis_ToDate", In, Text},
     {"Dis_FromTime", In, Text},
     {"Dis_ToTime", In, Text},
     {"Dis_Note", In, Text},
     {"Dis_KindOfKala", In, Text},
     {"Dis_FreeKind", In, Int},
     {"Dis_FreeQty", In, Money},
     {"Dis_Priority", In, Int}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const qint64 id = c.in("SugRD_ID").isNull() ? 0 : c.in("SugRD_ID").toInt64();
        if (id <= 0)
            return c.refuse(-1);
        if (Query(db, QStringLiteral("SELECT 1 FROM RetailDiscount_H WHERE "
                                     "RD_ID = :I"))
                .bind(QStringLiteral("I"), id)
                .first())
            return c.refuse(-2);
        const QString fromText = c.in("Dis_FromDate").toString().trimmed();
        const QString toText = c.in("Dis_ToDate").toString().trimmed();
        const QDate from = fromText.isEmpty() ? QDate(1900, 1, 1) : centreDiscountDate(fromText);
        const QDate to = toText.isEmpty() ? QDate(9999, 12, 31) : centreDiscountDate(toText);
        if (!from.isValid() || !to.isValid() || to < from)
            return c.refuse(-3);
        const QString kind = c.in("Dis_KindOfKala").toString().trimmed().left(1);
        Query(db, QStringLiteral("INSERT INTO RetailDiscount_H (RD_ID, Dis_Note, Dis_FromDate, "
                                 "Dis_FromTime, Dis_ToDate, Dis_ToTime, Dis_KindOfKala, "
                                 "Dis_FreeKind, Dis_FreeQty, Dis_Priority) VALUES (:I, :N, :FD, "
                                 ":FT, :TD, :TT, :K, :FK, :FQ, :P)"))
            .bind(QStringLiteral("I"), id)
            .bind(QStringLiteral("N"), c.in("Dis_Note").toString().left(240))
            .bind(QStringLiteral("FD"), QDateTime(from, QTime(0, 0)))
            .bind(QStringLiteral("FT"),
                  centreDiscountTime(c.in("Dis_FromTime").toString(), QStringLiteral("00:01:00")))
            .bind(QStringLiteral("TD"), QDateTime(to, QTime(0, 0)))
            .bind(QStringLiteral("TT"),
                  centreDiscountTime(c.in("Dis_ToTime").toString(), QStringLiteral("23:59:00")))
            .bind(QStringLiteral("K"), kind.isEmpty() ? QStringLiteral("L") : kind)
            .bind(QStringLiteral("FK"),
                  c.in("Dis_FreeKind").isNull() ? 0 : c.in("Dis_FreeKind").toInt())
            .bind(QStringLiteral("FQ"), c.in("Dis_FreeQty").isNull()
                                            ? tavrik::Currency()
                                            : c.in("Dis_FreeQty").toCurrency())
            .bind(QStringLiteral("P"), c.in("Dis_Priority").isNull()
                                           ? Value::null(Value::Type::Integer)
                                           : Value(c.in("Dis_Priority").toInt()))
            .exec();
        if (!tavrik::db::tableExists(db, QStringLiteral("TmpKalaRetail_Discount"))) {
            c.setReturn(1);
            return;
        }
        Query goods(db, QStringLiteral("SELECT K_Code, K_Price, Kind FROM "
                                       "TmpKalaRetail_Discount ORDER BY K_RowId"));
        goods.exec();
        while (goods.next()) {
            const QString code = goods.at(0).toString().trimmed();
            if (!Query(db, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :C"))
                     .bind(QStringLiteral("C"), code)
                     .first())
                return c.refuse(-4);
            const tavrik::Currency value =
                goods.at(1).isNull() ? tavrik::Currency() : goods.at(1).toCurrency();
            const bool amount = goods.at(2).toInt() == 1;
            Query(db, QStringLiteral("INSERT INTO RetailDiscount_D (RD_ID, K_Code, "
                                     "Dis_Percent, Dis_Price) VALUES (:I, :C, :P, "
                                     ":A)"))
                .bind(QStringLiteral("I"), id)
                .bind(QStringLiteral("C"), code)
                .bind(QStringLiteral("P"), amount ? tavrik::Currency() : value)
                .bind(QStringLiteral("A"), amount ? value : tavrik::Currency())
                .exec();
        }
        c.setReturn(1);
    });

// Answers 1 when the discount and its goods are gone; -1 no such discount.
REGISTER_PROCEDURE(Del_RetailDiscount, {{"RD_ID", In, Int}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const qint64 id = c.in("RD_ID").isNull() ? 0 : c.in("RD_ID").toInt64();
    if (!Query(db, QStringLiteral("SELECT 1 FROM RetailDiscount_H WHERE RD_ID = :I"))
             .bind(QStringLiteral("I"), id)
             .first())
        return c.refuse(-1);
    Query(db, QStringLiteral("DELETE FROM RetailDiscount_D WHERE RD_ID = :I"))
        .bind(QStringLiteral("I"), id)
        .exec();
    Query(db, QStringLiteral("DELETE FROM RetailDiscount_H WHERE RD_ID = :I"))
        .bind(QStringLiteral("I"), id)
        .exec();
    c.setReturn(1);
});
