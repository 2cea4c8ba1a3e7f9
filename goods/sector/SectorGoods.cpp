/*
 * Reads and changes the links between a master goods and its finer sector goods, mostly through
 * stored procedures on the caller's connection. Creating a sector goods is the longest path: the
 * entry is checked, a code is taken from the master's section, the goods is made with the master's
 * settings, and the link is written in the same transaction. Linking an existing goods uses the
 * same helper and the same reading of the procedure's answer. The writing functions turn a
 * database error into a MasterResult, while the reading ones have no catch and let it reach the
 * caller.
 */
#include "goods/sector/SectorGoods.h"

#include "platform/db/FieldCheck.h"

#include "goods/entry/GoodsEntry.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::goods::sector {

using db::Query;
using db::StoredProc;
using db::Value;
using Kind = MasterResult::Kind;

namespace {

// Logs the error under the window's name, then builds a message of three lines: the caller's text,
// the native code and the database's own message.
MasterResult dbErrorResult(const db::DbError& e, const QString& formName, const QString& text)
{
    app::LogFormError(formName, e.message());
    MasterResult r;
    r.kind = Kind::DbError;
    r.messages << text + QStringLiteral("\r\n") + e.nativeCode() + QStringLiteral("\r\n") +
                      e.message();
    return r;
}

// Nothing is caught here, so a database error reaches the caller's catch; in CreateSectorGoods
// that also leaves the transaction uncommitted. The raw answer goes back for assignResult to
// interpret.
int assign(db::Connection& c, const QString& master, const QString& sector, Quantity rate)
{
    StoredProc sp(c, QStringLiteral("AssignKalaSector;1"));
    sp.param(QStringLiteral("MasterCode")) = master;
    sp.param(QStringLiteral("SectorCode")) = sector;
    sp.param(QStringLiteral("SectorRate")) = rate;
    sp.param(QStringLiteral("ChangeKind")) = QStringLiteral("SE");
    sp.param(QStringLiteral("MasterACode")) = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("SectorACode")) = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("MasterRate")) = Quantity::fromWhole(1);
    sp.execProc();
    return sp.returnValue();
}

// Only the answer 1 counts as success and leaves `kind` at its default; anything else is Refused,
// with the number kept in `code`.
MasterResult assignResult(int rv)
{
    MasterResult r;
    r.code = rv;
    if (rv == 1) {
        r.messages << SectorText::Linked;
        return r;
    }
    r.kind = Kind::Refused;
    const QString t = AssignSectorAnswerText(rv);
    // An unknown answer adds no message, so the list stays empty and the caller has just `code` to
    // go by. The answer -4 has no text either, yet it adds one empty entry, so its list is not
    // empty.
    if (!t.isEmpty() || rv == -4)
        r.messages << t;
    return r;
}

// Used when New_Kala answers neither 1 nor FieldRefusedAnswer. An unlisted number still gets a
// general text, so this refusal is never silent.
QString newKalaRefusal(int rv)
{
    switch (rv) {
    case -8:
        return QStringLiteral("با کد والدي که براي ايجاد کالا استفاده مي شود کارشده است");
    case -6:
        return QStringLiteral("کد فني کالاي وارد شده تکراري است. کد فني کالا نمي توان تکراري باشد");
    case -5:
        return QStringLiteral(
            "کد کاربر وارد شده تکراري است. کد کاربر براي کالا نمي توان تکراري باشد");
    case -2:
        return QStringLiteral("نام کالاي وارد شده تکراري است. نام کالا نمي توان تکراري باشد");
    default:
        return QStringLiteral("خطا در ساخت کالاي جديد");
    }
}

} // namespace

// Also supplies the -3 text when CreateSectorGoods finds no row for the master. The empty default
// is what assignResult tests for.
QString AssignSectorAnswerText(int rv)
{
    switch (rv) {
    case -2:
        return QStringLiteral("براي اين کالا ، کالاي جزئي با اين مشخصات تعريف شده است");
    case -3:
        return QStringLiteral("کالاي اصلي شما در سيستم تعريف نشده است");
    case -5:
        return QStringLiteral("خطا در ذخيره داده ي جديد در پايگاه");
    default:
        return {};
    }
}

// The left join keeps a goods whose unit has no row in Unit1. Without a goods row the result comes
// back with `found` false and its other fields at their defaults.
MasterGoods ReadMasterGoods(db::Connection& c, const QString& K_Code)
{
    MasterGoods m;
    Query q(c, QStringLiteral("SELECT K.K_Code, K.K_Name1, K.U_Code1, U.Name FROM KalaId K LEFT "
                              "JOIN Unit1 U ON U.U_Code1 = K.U_Code1 WHERE K.K_Code = :K"));
    q.bind(QStringLiteral("K"), K_Code.trimmed());
    if (q.first()) {
        m.found = true;
        m.K_Code = q.at(0).toString();
        m.K_Name1 = q.at(1).toString();
        m.U_Code1 = q.at(2).toInt();
        m.UnitName = q.at(3).toString();
    }
    return m;
}

// The inner join leaves out a link whose sector goods has no row in KalaId. The code as second
// sort key keeps the order stable between equal rates.
QList<SectorLink> SectorLinksOf(db::Connection& c, const QString& masterCode)
{
    QList<SectorLink> out;
    Query q(c, QStringLiteral("SELECT S.SectorCode, K.K_Name1, S.SectorRate, K.U_Code1 FROM "
                              "KalaSector S INNER JOIN KalaId K ON K.K_Code = S.SectorCode WHERE "
                              "S.MasterCode = :M AND S.changekind = 'SE' ORDER BY S.SectorRate, "
                              "S.SectorCode"));
    q.bind(QStringLiteral("M"), masterCode.trimmed()).exec();
    while (q.next())
        out << SectorLink{q.at(0).toString(), q.at(1).toString(), q.at(2).toQuantity(),
                          q.at(3).toInt()};
    return out;
}

QString SectionOfCode(const QString& K_Code)
{
    const QString head = K_Code.trimmed().left(6);
    if (head.size() < 6)
        return {};
    // Drops the character at index 2 whatever it is: "12-345" gives "12" + "345" = "12345".
    return head.left(2) + head.mid(3);
}

QString NextSectorCode(db::Connection& c, const QString& masterCode)
{
    const QString section = SectionOfCode(masterCode);
    if (section.isEmpty())
        return {};
    StoredProc sp(c, QStringLiteral("Last_Kala_Code;1"));
    sp.param(QStringLiteral("GI_Code")) = section;
    sp.execProc();
    const QString serial = sp.param(QStringLiteral("NextSerial")).asString();
    // A serial of eight zeros is treated like an empty one: no code can be given, and
    // CreateSectorGoods refuses with CodeRangeFull.
    if (serial.isEmpty() || serial == u"00000000")
        return {};
    // Keeps the master's own separator, which the section passed to the procedure lacks: master
    // "01-001-00000007" with serial "00000008" gives "01-001-00000008".
    return masterCode.trimmed().left(6) + u'-' + serial;
}

QString CheckSectorEntry(const SectorEntry& e, Quantity* rate)
{
    if (e.U_Code1 == 0)
        return SectorText::NoUnit;
    const auto r = Quantity::parse(e.rateText.trimmed(), Rounding::HalfToEven);
    // The order of the tests matters: `*r` may be read only once `!r` has ruled out a failed
    // parse. Text that is no number and a negative rate get the same answer as an empty box, while
    // 0 passes.
    if (e.rateText.trimmed().isEmpty() || !r || *r < Quantity())
        return SectorText::NoRate;
    if (e.name.trimmed().isEmpty())
        return SectorText::NoName;
    // Written only after all checks pass, so a refused entry leaves the caller's variable
    // untouched.
    if (rate)
        *rate = *r;
    return {};
}

MasterResult CreateSectorGoods(db::Connection& c, const QString& masterCode, const SectorEntry& e,
                               const QString& formName)
{
    Quantity rate;
    // Runs before the transaction opens, so an invalid entry costs no database work.
    if (const QString why = CheckSectorEntry(e, &rate); !why.isEmpty()) {
        MasterResult r;
        r.kind = Kind::Invalid;
        r.messages << why;
        return r;
    }
    const QString master = masterCode.trimmed();
    try {
        // Covers the code lookup, New_Kala and the link together. Each return before the commit
        // gives up all of it, so a new goods cannot stay behind without its link.
        db::Transaction t(c);
        const QString code = NextSectorCode(c, master);
        if (code.isEmpty()) {
            MasterResult r;
            r.kind = Kind::Refused;
            r.messages << SectorText::CodeRangeFull;
            return r;
        }
        QStringList warehouses;
        {
            // The inner block ends this query before the next one starts; only the list of codes
            // outlives it.
            Query w(c, QStringLiteral("SELECT A_Code FROM Inventory WHERE K_Code = :K ORDER BY "
                                      "A_Code"));
            w.bind(QStringLiteral("K"), master).exec();
            while (w.next())
                warehouses << w.at(0).toString().trimmed();
        }
        Query m(c, QStringLiteral("SELECT CtrMojodi, Exp_Flag, Model_Flag, Serial_Flag, "
                                  "Point_Flag, K_GI, HasTax, TaxRate, DutyRate, M_Code FROM "
                                  "KalaId WHERE K_Code = :K"));
        m.bind(QStringLiteral("K"), master);
        if (!m.first()) {
            MasterResult r;
            r.kind = Kind::NotFound;
            r.messages << AssignSectorAnswerText(-3);
            return r;
        }
        StoredProc sp(c, QStringLiteral("New_Kala;1"));
        const auto p = [&](const char* n) -> db::ProcParam& {
            return sp.param(QString::fromLatin1(n));
        };
        // One text holds all the master's warehouses, such as "01,02"; a master without Inventory
        // rows gives an empty text.
        p("AnbarList") = warehouses.join(u',');
        p("K_Code") = code;
        p("K_Name1") = e.name.trimmed();
        p("U_Code1") = e.U_Code1;
        p("K_CodeFani") = db::textOrNull(e.codeFani.trimmed());
        p("K_CodeUser") = db::textOrNull(e.codeUser.trimmed());
        // Negative prices are sent as 0. The single sale price of the entry fills both K_PriceFo
        // and K_PriceOmdeh.
        p("K_PriceKh") = e.purchase > Currency() ? e.purchase : Currency();
        p("K_PriceFo") = e.sale > Currency() ? e.sale : Currency();
        p("K_PriceOmdeh") = e.sale > Currency() ? e.sale : Currency();
        for (const char* zero : {"R_Unit1_2", "K_NuInBox"})
            p(zero) = Quantity();
        p("Price2Percent") = Currency();
        p("K_SalePeriod") = 0;
        p("K_Active") = true;
        p("VisibilityOnFactorSearch") = false;
        p("K_Type") = QStringLiteral("GO");
        p("CtrMojodi") = m.at(0).toInt() != 0;
        p("Exp_Flag") = m.at(1).toInt() != 0;
        p("Model_Flag") = m.at(2).toInt() != 0;
        p("Serial_flag") = m.at(3).toInt() != 0;
        p("Point_Flag") = m.at(4).toInt() != 0;
        p("K_GI") = db::textOrNull(m.at(5).toString());
        p("HasTax") = m.at(6).toInt() != 0;
        p("TaxRate") = m.at(7).toCurrency();
        p("DutyRate") = m.at(8).toCurrency();
        p("M_Code") = db::textOrNull(m.at(9).toString().trimmed());
        // The master's values must all be read above this point; the query is closed before the
        // procedure runs on the same connection.
        m.close();
        sp.execProc();
        const int rv = sp.returnValue();
        if (rv != 1) {
            MasterResult r;
            r.kind = Kind::Refused;
            r.code = rv;
            // For FieldRefusedAnswer the reason is a text returned in a parameter of the
            // procedure, so it is read from there and not chosen by number.
            r.messages << (rv == db::FieldRefusedAnswer
                               ? sp.param(QLatin1String(db::FieldRefusalParam)).asString()
                               : newKalaRefusal(rv));
            return r;
        }
        MasterResult r = assignResult(assign(c, master, code, rate));
        if (!r.done())
            return r; // the new goods goes with the refused link
        t.commit();
        // Set after the commit, so a result carrying a new code always stands for a stored goods.
        r.newCode = code;
        return r;
    } catch (const db::DbError& err) {
        // An error that KalaKeyMessage recognises is shown by that text alone, with the database's
        // message going just to the log. Any other error gets the general text with code and
        // details.
        const QString key = entry::KalaKeyMessage(err);
        if (!key.isEmpty()) {
            app::LogFormError(formName, err.message());
            MasterResult r;
            r.kind = Kind::DbError;
            r.messages << key;
            return r;
        }
        return dbErrorResult(err, formName, master::InsertErrorText);
    }
}

// LinkSectorGoods does not make this check itself, so a caller that wants the rule kept must ask
// here first.
QString CheckLinkUnit(db::Connection& c, int masterUnit, const QString& sectorCode)
{
    const int unit =
        Query::scalar(c, QStringLiteral("SELECT U_Code1 FROM KalaId WHERE K_Code = :K"),
                      {{QStringLiteral("K"), Value(sectorCode.trimmed())}})
            .toInt();
    return unit == masterUnit ? SectorText::SameUnit : QString();
}

// The whole write is one procedure call. The rate is passed on as given, without the tests of
// CheckSectorEntry.
MasterResult LinkSectorGoods(db::Connection& c, const QString& masterCode,
                             const QString& sectorCode, Quantity rate, const QString& formName)
{
    try {
        return assignResult(assign(c, masterCode.trimmed(), sectorCode.trimmed(), rate));
    } catch (const db::DbError& err) {
        return dbErrorResult(err, formName, master::InsertErrorText);
    }
}

MasterResult ChangeSectorRate(db::Connection& c, const QString& masterCode,
                              const QString& sectorCode, Quantity rate, const QString& formName)
{
    MasterResult r;
    try {
        db::Transaction t(c);
        Query q(c, QStringLiteral("UPDATE KalaSector SET SectorRate = :R WHERE MasterCode = :M "
                                  "AND SectorCode = :S AND changekind = 'SE'"));
        q.bind(QStringLiteral("R"), rate)
            .bind(QStringLiteral("M"), masterCode.trimmed())
            .bind(QStringLiteral("S"), sectorCode.trimmed())
            .exec();
        // No matching "SE" link means NotFound without a message, and the return skips the commit.
        if (q.rowsAffected() <= 0) {
            r.kind = Kind::NotFound;
            return r;
        }
        t.commit();
        r.messages << SectorText::RateChanged;
        return r;
    } catch (const db::DbError& err) {
        return dbErrorResult(err, formName, master::ChangeErrorText);
    }
}

MasterResult UnlinkSectorGoods(db::Connection& c, const QString& masterCode,
                               const QString& sectorCode, const QString& formName)
{
    MasterResult r;
    try {
        StoredProc sp(c, QStringLiteral("RemoveAssignSector;1"));
        sp.param(QStringLiteral("MasterCode")) = masterCode.trimmed();
        sp.param(QStringLiteral("SectorCode")) = sectorCode.trimmed();
        sp.execProc();
        r.code = sp.returnValue();
        // A refusal carries no text, only the procedure's number in `code`, so the caller must
        // look at `kind` and not wait for a message.
        if (r.code != 1) {
            r.kind = Kind::Refused;
            return r;
        }
        r.messages << SectorText::Unlinked;
        return r;
    } catch (const db::DbError& err) {
        return dbErrorResult(err, formName, master::DeleteErrorText);
    }
}

} // namespace tavrik::goods::sector
