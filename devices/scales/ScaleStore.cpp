/*
 * Reads and changes the scales, their memory slots and the goods' technical codes in the store's
 * database. A price setting is first turned into a KalaId column by ScalePriceColumn, and
 * ReadPluSlots then uses that column to price the goods in each slot. Creating and deleting a
 * scale goes through the stored procedures, whose return codes are passed on to the caller, while
 * CheckScaleInput tests typed values without touching the database. Technical codes are given out
 * in one transaction, and the branches are notified in a second one after it.
 */
#include "devices/scales/ScaleStore.h"

#include "app/SaleRules.h"
#include "common/NumberText.h"
#include "platform/base/Error.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <QSet>

using tavrik::db::Query;

namespace tavrik::devices {

// Case and outer blanks do not matter: " pp_f2 " gives P_Fo2. An empty or unknown setting falls
// through to K_PrRe, so the result always names a column that ReadPluSlots accepts.
QString ScalePriceColumn(const QString& PosFactorPrice)
{
    const QString v = PosFactorPrice.trimmed().toUpper();
    if (v == u"PP_FO")
        return QStringLiteral("K_PrKH");
    if (v == u"PP_F1")
        return QStringLiteral("K_PrFo");
    if (v == u"PP_F2")
        return QStringLiteral("P_Fo2");
    if (v == u"PP_F3")
        return QStringLiteral("P_Fo3");
    if (v == u"PP_F4")
        return QStringLiteral("P_Fo4");
    if (v == u"PP_F5")
        return QStringLiteral("P_Fo5");
    return QStringLiteral("K_PrRe");
}

QString GetPosFactorPriceField(db::Connection& c)
{
    Query q(c, QStringLiteral("SELECT PosFactorPrice FROM Options_Store LIMIT 1"));
    // Without an options row the empty text selects the default column, K_PrRe.
    return ScalePriceColumn(q.first() ? q[u"PosFactorPrice"].toString() : QString());
}

QList<ScaleRecord> ReadScales(db::Connection& c)
{
    QList<ScaleRecord> out;
    Query q(c, QStringLiteral("SELECT Scale_ID, Scale_Name, Scale_IP, S_Location, Scale_Port "
                              "FROM Scale ORDER BY Scale_ID"));
    q.exec();
    while (q.next()) {
        ScaleRecord r;
        r.Scale_ID = q[u"Scale_ID"].toInt64();
        r.Scale_Name = q[u"Scale_Name"].toString();
        r.Scale_IP = q[u"Scale_IP"].toString();
        r.S_Location = q[u"S_Location"].toString();
        r.Scale_Port = q[u"Scale_Port"].toInt();
        out << r;
    }
    return out;
}

QList<PluSlot> ReadPluSlots(db::Connection& c, qint64 Scale_ID, const QString& priceColumn)
{
    // The price column is one of ScalePriceColumn's fixed names, never typed text.
    static const QStringList columns{QStringLiteral("K_PrKH"), QStringLiteral("K_PrFo"),
                                     QStringLiteral("K_PrRe"), QStringLiteral("P_Fo2"),
                                     QStringLiteral("P_Fo3"),  QStringLiteral("P_Fo4"),
                                     QStringLiteral("P_Fo5")};
    // A column name cannot be a bound value and has to go into the SQL text, so a name outside the
    // list is replaced by K_PrRe.
    const QString price = columns.contains(priceColumn) ? priceColumn : QStringLiteral("K_PrRe");
    // A slot names goods by barcode or by technical code; a barcode match wins.
    Query q(c, QStringLiteral(
                   "SELECT p.Plu_Num, p.ItemCode, k.K_CodeFani AS Prod_id, k.K_Name1, k.HasTax, "
                   "k.Barcode, k.&Price AS KPrice, k.Point_Flag FROM Scale_PluList p LEFT JOIN "
                   "KalaId k ON k.K_Code = COALESCE((SELECT b.K_Code FROM KalaId b WHERE "
                   "b.Barcode = p.ItemCode ORDER BY b.K_Code LIMIT 1), (SELECT f.K_Code FROM "
                   "KalaId f WHERE f.K_CodeFani = p.ItemCode ORDER BY f.K_Code LIMIT 1)) WHERE "
                   "p.Scale_ID = :S ORDER BY p.Plu_Num"));
    q.macro(QStringLiteral("Price"), db::SqlFragment::identifier(price));
    q.bind(QStringLiteral("S"), Scale_ID).exec();
    // The left join keeps slots that are empty or whose code matches no goods. Each subquery takes
    // the lowest K_Code, so goods sharing a barcode still give one row per slot.
    QList<PluSlot> out;
    while (q.next()) {
        PluSlot s;
        s.Scale_ID = Scale_ID;
        s.Plu_Num = q[u"Plu_Num"].toInt();
        s.ItemCode = q[u"ItemCode"].toString();
        s.Prod_id = q[u"Prod_id"].toString();
        s.K_Name1 = q[u"K_Name1"].toString();
        s.HasTax = q[u"HasTax"].toBool();
        s.Barcode = q[u"Barcode"].toString();
        // The price is NULL when the slot matched no goods; it is then read as the default
        // Currency.
        s.KPrice = q[u"KPrice"].isNull() ? Currency() : q[u"KPrice"].toCurrency();
        s.Point_Flag = q[u"Point_Flag"].toBool();
        out << s;
    }
    return out;
}

QList<ScaleGoods> ReadScaleGoods(db::Connection& c)
{
    // Goods need a barcode or a technical code to be listed, since a slot can name them by nothing
    // else. The K_PrRe filter applies whichever price column the slots are shown with.
    Query q(c, QStringLiteral(
                   "SELECT K_Code, K_CodeFani, Barcode, CASE WhichKalaCode() WHEN 'UC' THEN "
                   "K_CodeUser WHEN 'FC' THEN K_CodeFani WHEN 'BC' THEN Barcode ELSE K_Code END "
                   "AS K_UserCode, CASE WhichKalaName() WHEN 'FN' THEN KalaFullName(K_Code) ELSE "
                   "K_Name1 END AS K_Name1 FROM KalaId WHERE Active = 1 AND K_PrRe > 0 AND "
                   "(COALESCE(TRIM(K_CodeFani), '') <> '' OR COALESCE(TRIM(Barcode), '') <> '') "
                   "ORDER BY K_Name1, K_Code"));
    q.exec();
    QList<ScaleGoods> out;
    while (q.next()) {
        ScaleGoods g;
        g.K_Code = q[u"K_Code"].toString();
        g.K_CodeFani = q[u"K_CodeFani"].toString();
        g.Barcode = q[u"Barcode"].toString();
        g.K_UserCode = q[u"K_UserCode"].toString();
        g.K_Name1 = q[u"K_Name1"].toString();
        out << g;
    }
    return out;
}

void SetSlotItem(db::Connection& c, qint64 Scale_ID, int Plu_Num, const QString& itemCode)
{
    Query q(c, QStringLiteral("UPDATE Scale_PluList SET ItemCode = :I WHERE Scale_ID = :S AND "
                              "Plu_Num = :N"));
    // A blank code empties the slot as NULL. Other codes are stored trimmed because ReadPluSlots
    // compares them with the goods' codes for equality.
    if (itemCode.trimmed().isEmpty())
        q.bindNull(QStringLiteral("I"), db::Value::Type::Text);
    else
        q.bind(QStringLiteral("I"), itemCode.trimmed());
    q.bind(QStringLiteral("S"), Scale_ID).bind(QStringLiteral("N"), Plu_Num).exec();
    // The update never adds a row, so a wrong scale or a slot number outside those New_Scale made
    // is reported here.
    if (q.rowsAffected() != 1)
        throw tavrik::Error(
            QStringLiteral("The scale %1 has no memory slot %2").arg(Scale_ID).arg(Plu_Num));
}

// Returns New_Scale's code: 1 created, -2 name taken, -1 values refused. The new Scale_ID is not
// handed back and r stays unchanged, so a caller that needs the id has to read the scales again.
int NewScale(db::Connection& c, const ScaleRecord& r)
{
    db::StoredProc sp(c, QStringLiteral("New_Scale;1"));
    sp.param(QStringLiteral("Scale_Name")) = r.Scale_Name;
    sp.param(QStringLiteral("Scale_IP")) = r.Scale_IP;
    sp.param(QStringLiteral("S_Location")) = r.S_Location;
    sp.param(QStringLiteral("Scale_Port")) = r.Scale_Port;
    sp.execProc();
    return sp.returnValue();
}

// Returns Del_Scale's code: 1 when the scale and its slots are gone, -1 when the id matched no
// scale.
int DeleteScale(db::Connection& c, qint64 Scale_ID)
{
    db::StoredProc sp(c, QStringLiteral("Del_Scale;1"));
    sp.param(QStringLiteral("S_ID")) = Scale_ID;
    sp.execProc();
    return sp.returnValue();
}

// Expects values that have passed CheckScaleInput, because nothing is trimmed or range-checked
// here as New_Scale does. Giving a scale another one's name is stopped by UQ_Scale_Name.
void UpdateScale(db::Connection& c, const ScaleRecord& r)
{
    Query(c, QStringLiteral("UPDATE Scale SET Scale_Name = :N, Scale_IP = :I, S_Location = :L, "
                            "Scale_Port = :P WHERE Scale_ID = :S"))
        .bind(QStringLiteral("N"), r.Scale_Name)
        .bind(QStringLiteral("I"), r.Scale_IP)
        .bind(QStringLiteral("L"), r.S_Location)
        .bind(QStringLiteral("P"), r.Scale_Port)
        .bind(QStringLiteral("S"), r.Scale_ID)
        .exec();
}

// Returns the first problem found, as the message and the name of the input it belongs to; an
// empty result means that the values are acceptable. Missing values are reported before malformed
// ones.
ScaleCheck CheckScaleInput(const QString& name, const QString& portText, const QString& ipMask)
{
    if (name.trimmed().isEmpty())
        return {QStringLiteral("نام ترازو را وارد نمائيد"), QStringLiteral("Cx_Name")};
    if (portText.trimmed().isEmpty())
        return {QStringLiteral("پورت اتصال را وارد نمائيد."), QStringLiteral("Cx_port")};
    const QStringList groups = ipMask.split(u'.');
    bool blank = groups.size() == 4;
    for (const QString& g : groups) {
        const QString t = NormalizeNumberText(g).trimmed();
        blank = blank && (t.isEmpty() || t.toInt() == 0);
    }
    if (blank)
        return {QStringLiteral("آدرس شبکه را وارد نماييد."), QStringLiteral("Cx_IP")};
    bool valid = groups.size() == 4;
    for (const QString& g : groups) {
        const std::optional<qint64> v = ParseIntegerText(g.trimmed());
        valid = valid && v && *v >= 0 && *v <= 255 && !g.trimmed().isEmpty();
    }
    const std::optional<qint64> port = ParseIntegerText(portText.trimmed());
    if (!valid)
        return {QStringLiteral("آدرس شبکه صحيح نمي باشد"), QStringLiteral("Cx_IP")};
    // Checked after the address, so when both are wrong the address is reported. 65535 is the
    // highest port accepted.
    if (!port || *port < 0 || *port > 65535)
        return {QStringLiteral("پورت اتصال را وارد نمائيد."), QStringLiteral("Cx_port")};
    return {};
}

int GiveTechnicalCodes(db::Connection& c, const CodeTarget& t)
{
    db::Transaction tr(c);
    QSet<QString> used;
    {
        // Collects the codes of all goods, also inactive ones and those of the other kind, so that
        // a new code never repeats one in use.
        Query all(c, QStringLiteral("SELECT K_CodeFani FROM KalaId WHERE K_CodeFani IS NOT NULL"));
        all.exec();
        while (all.next())
            used.insert(all.at(0).toString().trimmed());
    }
    QStringList codes;
    {
        // Picks goods whose code is absent or has the wrong length; a code of the right length is
        // kept as it is. The keys are gathered into a list first, so the updates do not run while
        // this query is still reading the same table.
        Query q(c, QStringLiteral(
                       "SELECT K_Code FROM KalaId WHERE Active = 1 AND &Kind AND (K_CodeFani IS "
                       "NULL OR LENGTH(K_CodeFani) <> :D) ORDER BY K_Code"));
        q.macro(QStringLiteral("Kind"), t.weighed ? db::SqlFragment("Point_Flag = 1")
                                                  : db::SqlFragment("Point_Flag = 0 AND K_Type = "
                                                                    "'PR'"));
        q.bind(QStringLiteral("D"), t.digits).exec();
        while (q.next())
            codes << q.at(0).toString();
    }
    qint64 counter = t.first;
    QStringList changed;
    for (const QString& code : codes) {
        // Skips codes already taken. With first 10001 and 10001 and 10003 in use, three goods
        // receive 10002, 10004 and 10005.
        while (used.contains(QString::number(counter)))
            ++counter;
        const QString fani = QString::number(counter);
        Query(c, QStringLiteral("UPDATE KalaId SET K_CodeFani = :F WHERE K_Code = :K"))
            .bind(QStringLiteral("F"), fani)
            .bind(QStringLiteral("K"), code)
            .exec();
        changed << code;
        used.insert(fani);
        ++counter;
    }
    // Ends the first transaction before the branch one starts; a failure while notifying therefore
    // leaves the new codes in place.
    tr.commit();
    // The branches learn of the changes in a transaction of the branch file's own.
    if (!changed.isEmpty()) {
        db::Transaction br(c, db::Connection::Lock::Write, QStringLiteral("branch"));
        for (const QString& code : changed)
            app::NotifyBranchesKalaEdited(c, code);
        br.commit();
    }
    return int(changed.size());
}

// Both kinds start from 100001 and share one number range. Whichever call runs first commits its
// codes before the other collects the used ones, so the two cannot give out the same code.
int CreateDibalKalaCodes(db::Connection& c)
{
    return GiveTechnicalCodes(c, {true, 6, 100001}) + GiveTechnicalCodes(c, {false, 6, 100001});
}

// Handles weighed goods only. Those whose code has another length, six digits for example, receive
// a new five-digit one.
int CreateScaleKalaCodes(db::Connection& c)
{
    return GiveTechnicalCodes(c, {true, 5, 10001});
}

} // namespace tavrik::devices
