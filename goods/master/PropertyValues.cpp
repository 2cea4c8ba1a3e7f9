/*
 * Keeps the value lists of the five goods properties and decides how their input fields appear and
 * follow one another. PropertyTableOf turns a property type into table and column names, which the
 * database functions put into shared SQL texts as macros, while values are bound as parameters.
 * Each write runs in a transaction; deleting catches database errors and answers DbError, whereas
 * adding and changing let them through to the caller. PropertyPanelFor and NextPropertyStop use no
 * database: the first yields the panel that the second walks through.
 */
#include "goods/master/PropertyValues.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::goods::master {

using db::Query;
using db::SqlFragment;

PropertyTable PropertyTableOf(KalaPropertyType t)
{
    // KPT5 breaks out to the last return, so a value outside the enumeration would also get the
    // fifth table.
    switch (t) {
    case KalaPropertyType::KPT1:
        return {SqlFragment("Kala_Prop1"), SqlFragment("KPr1_ID"), SqlFragment("K_PropID1")};
    case KalaPropertyType::KPT2:
        return {SqlFragment("Kala_Prop2"), SqlFragment("KPr2_ID"), SqlFragment("K_PropID2")};
    case KalaPropertyType::KPT3:
        return {SqlFragment("Kala_Prop3"), SqlFragment("KPr3_ID"), SqlFragment("K_PropID3")};
    case KalaPropertyType::KPT4:
        return {SqlFragment("Kala_Prop4"), SqlFragment("KPr4_ID"), SqlFragment("K_PropID4")};
    case KalaPropertyType::KPT5:
        break;
    }
    return {SqlFragment("Kala_Prop5"), SqlFragment("KPr5_ID"), SqlFragment("K_PropID5")};
}

MasterResult AddPropertyValue(db::Connection& c, KalaPropertyType t, const QString& typed)
{
    MasterResult r;
    if (typed.trimmed().isEmpty()) {
        r.kind = MasterResult::Kind::Invalid;
        r.messages << PropertyTexts::NoName;
        return r;
    }
    const PropertyTable p = PropertyTableOf(t);
    db::Transaction tr(c);
    // The next id is taken in the writing transaction; on PostgreSQL under a lock of its own,
    // so two stations adding at once do not take one id (IX_Kala_PropN would refuse the second).
    if (!c.isSQLite())
        Query(c, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema() || "
                                "'.Kala_Prop'))"))
            .exec();
    // COALESCE covers the empty table, where MAX is NULL: the first id is 1, and after a highest
    // id of 7 comes 8.
    Query next(c, QStringLiteral("SELECT COALESCE(MAX(&K), 0) + 1 FROM &T"));
    next.macro(QStringLiteral("K"), p.key).macro(QStringLiteral("T"), p.table);
    next.first();
    const qint64 newId = next.at(0).toInt64();
    next.close();
    Query(c, QStringLiteral("INSERT INTO &T (&K, KPr_Name) VALUES (:I, :N)"))
        .macro(QStringLiteral("K"), p.key)
        .macro(QStringLiteral("T"), p.table)
        .bind(QStringLiteral("I"), newId)
        .bind(QStringLiteral("N"), typed.left(100))
        .exec();
    tr.commit();
    // Set only after the commit, so a result does not name an id whose insert failed.
    r.newCode = QString::number(newId);
    return r;
}

MasterResult ChangePropertyValue(db::Connection& c, KalaPropertyType t, qint64 id,
                                 const QString& typed)
{
    MasterResult r;
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        r.kind = MasterResult::Kind::Invalid;
        r.messages << PropertyTexts::NoName;
        return r;
    }
    const PropertyTable p = PropertyTableOf(t);
    db::Transaction tr(c);
    Query u(c, QStringLiteral("UPDATE &T SET KPr_Name = :N WHERE &K = :I"));
    u.macro(QStringLiteral("K"), p.key)
        .macro(QStringLiteral("T"), p.table)
        .bind(QStringLiteral("N"), name.left(100))
        .bind(QStringLiteral("I"), id)
        .exec();
    // No row has this id; the return skips the commit.
    if (u.rowsAffected() == 0) {
        r.kind = MasterResult::Kind::NotFound;
        return r;
    }
    tr.commit();
    return r;
}

MasterResult DeletePropertyValue(db::Connection& c, KalaPropertyType t, qint64 id,
                                 const QString& formName)
{
    MasterResult r;
    const PropertyTable p = PropertyTableOf(t);
    try {
        db::Transaction tr(c);
        // Goods refer to the value through the column in p.goods, and one such item is enough to
        // refuse. The search and the deletion share one transaction.
        if (Query(c, QStringLiteral("SELECT 1 FROM KalaId WHERE &G = :I"))
                .macro(QStringLiteral("G"), p.goods)
                .bind(QStringLiteral("I"), id)
                .first()) {
            r.kind = MasterResult::Kind::Refused;
            r.messages << PropertyTexts::InUse;
            return r;
        }
        Query d(c, QStringLiteral("DELETE FROM &T WHERE &K = :I"));
        d.macro(QStringLiteral("K"), p.key)
            .macro(QStringLiteral("T"), p.table)
            .bind(QStringLiteral("I"), id)
            .exec();
        // The value was already gone; the commit below then ends a transaction that changed
        // nothing.
        if (d.rowsAffected() == 0)
            r.kind = MasterResult::Kind::NotFound;
        tr.commit();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        r.kind = MasterResult::Kind::DbError;
        r.messages << DeleteErrorText + QStringLiteral("\r") + e.nativeCode() +
                          QStringLiteral("\r") + e.message();
    }
    return r;
}

QList<PropertyValue> ReadPropertyValues(db::Connection& c, KalaPropertyType t, int limit)
{
    const PropertyTable p = PropertyTableOf(t);
    // The key breaks ties between equal names, so the rows have a definite order and the limit
    // cuts at a definite place.
    Query q(c, QStringLiteral("SELECT &K, KPr_Name FROM &T ORDER BY KPr_Name, &K LIMIT :L"));
    q.macro(QStringLiteral("K"), p.key).macro(QStringLiteral("T"), p.table);
    q.bind(QStringLiteral("L"), limit);
    q.exec();
    QList<PropertyValue> rows;
    while (q.next())
        rows.append({q.at(0).toInt64(), q.at(1).isNull() ? QString() : q.at(1).toString()});
    return rows;
}

PropertyPanel PropertyPanelFor(int kind)
{
    PropertyPanel p;
    // These kinds leave before anything is switched on.
    if (kind < 2 || (kind >= 8 && kind <= 11))
        return p;
    p.visible = true;
    // Kind 3 shows the first two fields, 4 and 5 only the first, and the remaining kinds, such as
    // 6 or 12, all five.
    const int count = kind == 3 ? 2 : (kind == 4 || kind == 5) ? 1 : 5;
    for (int i = 0; i < count; ++i)
        p.shown[size_t(i)] = true;
    p.thickness = kind == 4 || kind == 5;
    p.isbn = kind == 6;
    return p;
}

int NextPropertyStop(const PropertyPanel& panel, int from, const std::array<bool, 5>& filled)
{
    // Stops 0 to 4 are the property fields; these two numbers continue the count after them.
    constexpr int kThickness = 5;
    constexpr int kName = 6;
    if (from == 3)
        return kName;
    // Looks for the next shown field that is still empty. With the panel of kind 3, from 0 and
    // with field 1 filled, none is left and the name follows; with that of kind 4, from 0, the
    // thickness does.
    for (int i = from + 1; i < 5; ++i)
        if (panel.shown[size_t(i)] && !filled[size_t(i)])
            return i;
    return panel.thickness ? kThickness : kName;
}

} // namespace tavrik::goods::master
