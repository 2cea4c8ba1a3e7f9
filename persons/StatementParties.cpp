/*
 * Finds persons for a statement by assembling one SELECT from the filter fields that are set. Each
 * optional clause is added together with the value for its placeholder, and all values are bound
 * after the query text is complete, so clause and binding must be changed as a pair. The two small
 * lookups at the end serve the advertising groups and a person's address.
 */
#include "persons/StatementParties.h"

#include "platform/db/Query.h"

#include <QRegularExpression>

namespace tavrik::persons {

using db::Query;
using db::SqlFragment;

QString PartyRow::GyuKind() const
{
    switch (G_Kind) {
    case 0:
        return QStringLiteral("خريدار");
    case 1:
        return QStringLiteral("فروشنده");
    case 2:
        return QStringLiteral("خريدار / فروشنده");
    case 3:
        return QStringLiteral("همکار");
    default:
        return {};
    }
}

namespace {
// A typed text inside LIKE as itself.
QString escaped(QString t)
{
    t.replace(u'!', QStringLiteral("!!"));
    t.replace(u'%', QStringLiteral("!%"));
    t.replace(u'_', QStringLiteral("!_"));
    return t;
}
} // namespace

QList<PartyRow> StatementParties(db::Connection& year, const PartyFilter& f)
{
    // Commas around both the list and the code make the match a whole one: with "12,15" the list
    // reads ",12,15,", which contains ",12," but not ",1,". The list must have no spaces around
    // its commas.
    QString where = QStringLiteral("g.G_Active = 1 AND (:Vi = 'ALL' OR (',' || :Vi || ',') LIKE "
                                   "('%,' || g.Guy_Code || ',%'))");
    QList<std::pair<QString, db::Value>> binds{{QStringLiteral("Vi"), db::Value(f.visibility)}};
    // Persons of G_Kind 2 are both buyer and seller, so they appear under kind 0 and under kind 1.
    // The buyer kind is looked at only for kind 0.
    switch (f.kind) {
    case 0:
        where += QStringLiteral(" AND g.G_Kind IN (0, 2)");
        if (f.buyer == 1)
            where += QStringLiteral(" AND g.BuyerKind = 'M'");
        else if (f.buyer == 2)
            where += QStringLiteral(" AND g.BuyerKind = 'S'");
        break;
    case 1:
        where += QStringLiteral(" AND g.G_Kind IN (1, 2)");
        break;
    case 3:
        where += QStringLiteral(" AND g.G_Kind = 2");
        break;
    default:
        where += QStringLiteral(" AND g.G_Kind IN (0, 1, 2)");
        break;
    }
    // A subquery and not a join, so membership cannot repeat a person in the result.
    if (f.groupId > 0) {
        where += QStringLiteral(" AND g.Guy_Code IN (SELECT m.Guy_Code FROM Guy_Group_Member m "
                                "WHERE m.GG_ID = :Grp)");
        binds.append({QStringLiteral("Grp"), db::Value(qlonglong(f.groupId))});
    }
    const QStringList words =
        f.words.split(QRegularExpression(QStringLiteral("[ +\\-]")), Qt::SkipEmptyParts);
    // Every word must occur in the name, in any order: "ali+reza" binds W0 as "%ali%" and W1 as
    // "%reza%". Words after the eighth are ignored, which bounds the length of the query.
    for (int i = 0; i < words.size() && i < 8; ++i) {
        const QString n = QStringLiteral("W%1").arg(i);
        where += QStringLiteral(" AND g.G_Name LIKE :%1 ESCAPE '!'").arg(n);
        binds.append({n, db::Value(QString(u'%' + escaped(words[i]) + u'%'))});
    }
    // LOWER on both sides makes the code match without regard to case.
    if (!f.code.trimmed().isEmpty()) {
        where += QStringLiteral(" AND LOWER(g.Guy_Code) LIKE LOWER(:Code) ESCAPE '!'");
        binds.append(
            {QStringLiteral("Code"), db::Value(QString(u'%' + escaped(f.code.trimmed()) + u'%'))});
    }
    if (!f.mobile.trimmed().isEmpty()) {
        where += QStringLiteral(" AND g.Mobile LIKE :Mob ESCAPE '!'");
        binds.append(
            {QStringLiteral("Mob"), db::Value(QString(u'%' + escaped(f.mobile.trimmed()) + u'%'))});
    }
    // The clauses above are the program's own text; the typed values are bound.
    Query q(year, QStringLiteral("SELECT g.Guy_Code, g.G_Name, g.Addr, g.Tel, g.Note, g.Mobile, "
                                 "g.GurantName, g.GurantTel, g.GurantMobile, g.GurantAddr, "
                                 "g.GurantDesc, g.Print_Title, g.G_RFIDCode, g.G_Kind, g.G_Credit "
                                 "FROM Guys g WHERE ") +
                      where + QStringLiteral(" ORDER BY g.G_Name, g.Guy_Code LIMIT :Lim"));
    for (const auto& [n, v] : binds)
        q.bind(n, v);
    // A limit of 0 or less still reads one row. Passed as it is, a negative LIMIT would mean no
    // limit at all in SQLite.
    q.bind(QStringLiteral("Lim"), std::max(1, f.limit));
    q.exec();
    QList<PartyRow> rows;
    while (q.next()) {
        // Columns are read by position, so the SELECT list and these indexes must change together.
        PartyRow r;
        r.Guy_Code = q.at(0).toString();
        r.G_Name = q.at(1).toString();
        r.Addr = q.at(2).toString();
        r.Tel = q.at(3).toString();
        r.Note = q.at(4).toString();
        r.mobile = q.at(5).toString();
        r.GurantName = q.at(6).toString();
        r.GurantTel = q.at(7).toString();
        r.GurantMobile = q.at(8).toString();
        r.GurantAddr = q.at(9).toString();
        r.GurantDesc = q.at(10).toString();
        r.Print_Title = q.at(11).toString();
        r.G_RFIDCode = q.at(12).toString();
        r.G_Kind = q.at(13).toInt();
        // The credit limit is kept as text; one that is not a number is no limit.
        const QString credit = q.at(14).toString().remove(u',').trimmed();
        // The separators are gone by now, so "1,500,000" is parsed as 1500000. Catching the
        // failure here keeps one bad credit text from ending the whole list.
        try {
            r.G_Credit = credit.isEmpty() ? Currency() : Currency::fromVariant(credit);
        } catch (const std::exception&) {
            r.G_Credit = Currency();
        }
        rows << r;
    }
    return rows;
}

QList<std::pair<qint64, QString>> AdvertisingGroups(db::Connection& year)
{
    QList<std::pair<qint64, QString>> groups;
    // A group whose GG_IsPriceGroup is NULL does not pass this test; New_GuyGroup writes 0 or 1.
    Query q(year, QStringLiteral("SELECT GG_Id, GG_Name FROM Guy_Group WHERE GG_IsPriceGroup = 0 "
                                 "ORDER BY GG_Name"));
    q.exec();
    while (q.next())
        groups.append({q.at(0).toInt64(), q.at(1).toString()});
    return groups;
}

// The cut counts UTF-16 units, as QString::left does.
QString PartyAddress(db::Connection& year, const QString& code)
{
    return Query::scalar(year, QStringLiteral("SELECT Addr FROM Guys WHERE Guy_Code = :G"),
                         {{QStringLiteral("G"), db::Value(code)}})
        .toString()
        .left(70);
}

} // namespace tavrik::persons
