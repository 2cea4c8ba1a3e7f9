// The group price change: a percentage or an amount added to or deducted from chosen prices of
// every goods item a filter names, rounded to multiples of 10, 100, 1000 or 10000 rials
// upward or downward, in one transaction.
#include "common/Money.h"
#include "common/Rounding.h"
#include "platform/db/BoundList.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <vector>

using tavrik::Currency;
using tavrik::Rounding;
using tavrik::db::ProcContext;
using tavrik::db::Query;

namespace {

// The column a PriceKind tag names; empty for an unknown tag.
QString priceColumnOfTag(const QString& tag)
{
    const QString t = tag.trimmed().toUpper();
    if (t == u"KH")
        return QStringLiteral("K_PrKH");
    if (t == u"FO")
        return QStringLiteral("K_PrFo");
    if (t == u"RE")
        return QStringLiteral("K_PrRe");
    if (t == u"F2" || t == u"F3" || t == u"F4" || t == u"F5")
        return QStringLiteral("P_Fo") + t.right(1);
    return {};
}

struct Change
{
    bool subtract = false;
    qint64 percent = 0;
    Currency amount;
    int roundNum = 0;
    bool down = false;
};

// old ± old x percent / 100 (or ± the amount), to a multiple of 10^roundNum rials (to the
// column's four decimals with no rounding asked) upward or downward; never below 0. A result
// outside the column's range throws, which undoes the whole change.
Currency changed(Currency old, const Change& ch)
{
    // In units of 10^-6 rial: a percent of a four-decimal amount is exact there.
    const __int128 o = __int128(old.scaled()) * 100;
    const __int128 delta =
        ch.percent != 0 ? __int128(old.scaled()) * ch.percent : __int128(ch.amount.scaled()) * 100;
    const __int128 v = ch.subtract ? o - delta : o + delta;
    // 10^-4 rial with no rounding, else 10^roundNum rials.
    __int128 step = ch.roundNum == 0 ? 100 : 1000000;
    for (int i = 0; i < ch.roundNum; ++i)
        step *= 10;
    const __int128 r =
        tavrik::divideRounded(v, step, ch.down ? Rounding::Downward : Rounding::Upward) *
        (step / 100);
    return r < 0 ? Currency() : Currency::fromScaled(r);
}

// Rows written per statement on PostgreSQL.
constexpr size_t kBatch = 5000;

} // namespace

// FilterKid: "AL" every goods item, "KG" a group (the first two characters of K_GI), "KI" a
// section (K_GI), "KN" goods whose name contains FilterValue, "KC" one goods item by its code,
// "KL" the goods whose codes FilterValue lists (a JSON array of texts, as db::BoundList makes).
// PriceKind: tags KH, Fo, Re, F2..F5 separated by commas. RETURN_VALUE: the number of goods
// items the filter found; -10 none; -2 a filter value or price kind missing; -1 an unknown
// filter kind, tag, operator, rounding or a negative percent or amount.
REGISTER_PROCEDURE(
    UpdateKPriceByGroup,
    {{"FilterKid", In, Text},
     {"FilterValue", In, Text},
     {"PriceKind", In, Text},
     {"OPKind", In, Text},
     {"RoundNum", In, Int},
     {"RoundKind", In, Text},
     {"RValue_Percent", In, Int},
     {"RValue_Price", In, Money},
     {"UserCode", In, Text}},
    [](ProcContext& c) {
        const QString kind = c.in("FilterKid").toString().trimmed().toUpper();
        const QString value =
            c.in("FilterValue").isNull() ? QString() : c.in("FilterValue").toString();
        QStringList columns;
        for (const QString& tag : c.in("PriceKind").toString().split(u',', Qt::SkipEmptyParts)) {
            if (tag.trimmed().isEmpty())
                continue;
            const QString col = priceColumnOfTag(tag);
            if (col.isEmpty()) {
                c.refuse(-1);
                return;
            }
            if (!columns.contains(col))
                columns << col;
        }
        Change ch;
        const QString op = c.in("OPKind").toString().trimmed();
        const QString rk = c.in("RoundKind").toString().trimmed().toUpper();
        ch.subtract = op == u"-";
        ch.percent = c.in("RValue_Percent").isNull() ? 0 : c.in("RValue_Percent").toInt64();
        ch.amount = c.in("RValue_Price").isNull() ? Currency() : c.in("RValue_Price").toCurrency();
        ch.roundNum = c.in("RoundNum").isNull() ? 0 : c.in("RoundNum").toInt();
        ch.down = rk == u"DN";
        const bool known = kind == u"AL" || kind == u"KG" || kind == u"KI" || kind == u"KN" ||
                           kind == u"KC" || kind == u"KL";
        if (!known || (op != u"+" && op != u"-") || (rk != u"UP" && rk != u"DN") ||
            ch.roundNum < 0 || ch.roundNum > 4 || ch.percent < 0 || ch.amount < Currency()) {
            c.refuse(-1);
            return;
        }
        if (columns.isEmpty() || (kind != u"AL" && value.trimmed().isEmpty())) {
            c.refuse(-2);
            return;
        }

        QString where;
        QString bound = value;
        if (kind == u"KG") {
            where = QStringLiteral(" WHERE substr(K_GI, 1, 2) = :V");
            bound = value.trimmed();
        } else if (kind == u"KI") {
            where = QStringLiteral(" WHERE K_GI = :V");
            bound = value.trimmed();
        } else if (kind == u"KC") {
            where = QStringLiteral(" WHERE K_Code = :V");
        } else if (kind == u"KL") {
            where = QStringLiteral(" WHERE ") + tavrik::db::InBoundList(c.connection(),
                                                                        QStringLiteral("K_Code"),
                                                                        QStringLiteral("V"));
        } else if (kind == u"KN") {
            where = QStringLiteral(" WHERE LOWER(K_Name1) LIKE :V ESCAPE '!'");
            QString p;
            for (QChar ch2 : value.trimmed().toLower()) {
                if (ch2 == u'%' || ch2 == u'_' || ch2 == u'!')
                    p += u'!';
                p += ch2;
            }
            bound = u'%' + p + u'%';
        }
        // On PostgreSQL another station's change of the same rows waits for this one (the
        // rows locked in key order); SQLite holds the write lock for the whole call and reads
        // the rows in the order of their rowid, the key its writes go by.
        const bool sqlite = c.connection().isSQLite();
        Query read(c.connection(),
                   QStringLiteral("SELECT ") +
                       (sqlite ? QStringLiteral("rowid, ") : QStringLiteral("K_Code, ")) +
                       columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM KalaId") + where +
                       (sqlite ? QString() : QStringLiteral(" ORDER BY K_Code FOR UPDATE")));
        if (kind != u"AL")
            read.bind(QStringLiteral("V"), bound);
        read.exec();
        struct Row
        {
            QString code;   // PostgreSQL
            qint64 rowId{}; // SQLite
            std::vector<Currency> prices;
        };
        std::vector<Row> rows;
        while (read.next()) {
            Row r;
            if (sqlite)
                r.rowId = read.at(0).toInt64();
            else
                r.code = read.at(0).toString();
            for (int i = 0; i < columns.size(); ++i)
                r.prices.push_back(read.at(i + 1).toCurrency());
            rows.push_back(std::move(r));
        }
        read.close();
        if (rows.empty()) {
            c.refuse(-10);
            return;
        }
        if (sqlite) {
            // In process, a statement prepared once and run per row costs less than any text
            // of many rows the engine would have to parse again. A price that cannot take the
            // change throws after earlier rows were written; the transaction undoes them all.
            QString set;
            for (int i = 0; i < columns.size(); ++i)
                set += (i ? QStringLiteral(", ") : QString()) + columns[i] +
                       QStringLiteral(" = :c%1").arg(i);
            QStringList names;
            for (int i = 0; i < columns.size(); ++i)
                names << QStringLiteral("c%1").arg(i);
            Query w(c.connection(), QStringLiteral("UPDATE KalaId SET ") + set +
                                        QStringLiteral(" WHERE rowid = :R"));
            for (const Row& r : rows) {
                for (int i = 0; i < columns.size(); ++i)
                    w.bind(names[i], changed(r.prices[size_t(i)], ch));
                w.bind(QStringLiteral("R"), r.rowId);
                w.exec();
            }
            c.setReturn(int(rows.size()));
            return;
        }
        // PostgreSQL: a batch of rows per statement as one bound JSON text (codes and exact
        // decimal texts, escaped by the JSON writer), which the server reads as rows: one round
        // trip per batch.
        QString set, picks;
        for (int i = 0; i < columns.size(); ++i) {
            set += (i ? QStringLiteral(", ") : QString()) + columns[i] +
                   QStringLiteral(" = V.c%1").arg(i);
            picks += QStringLiteral(", CAST(e->>'c%1' AS NUMERIC(19,4)) AS c%1").arg(i);
        }
        const QString sql = QStringLiteral("WITH V AS (SELECT e->>'k' AS kc%1 FROM "
                                           "jsonb_array_elements(CAST(:Rows AS jsonb)) AS e) "
                                           "UPDATE KalaId SET %2 FROM V WHERE KalaId.K_Code = V.kc")
                                .arg(picks, set);
        QStringList keys;
        for (int i = 0; i < columns.size(); ++i)
            keys << QStringLiteral("c%1").arg(i);
        // Each batch is computed as it is written: a price that cannot take the change throws
        // after earlier batches were written, and the call's transaction undoes them all.
        for (size_t from = 0; from < rows.size(); from += kBatch) {
            const size_t to = std::min(rows.size(), from + kBatch);
            QJsonArray batch;
            for (size_t n = from; n < to; ++n) {
                QJsonObject o;
                o.insert(QStringLiteral("k"), rows[n].code);
                for (int i = 0; i < columns.size(); ++i)
                    o.insert(keys[i], changed(rows[n].prices[size_t(i)], ch).toString());
                batch.append(o);
            }
            Query w(c.connection(), sql);
            w.bind(QStringLiteral("Rows"),
                   QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact)));
            w.exec();
        }
        c.setReturn(int(rows.size()));
    });
