/*
 * Decides what may be saved for a person and reads what the editor starts from. LoadGuyForEdit
 * turns a stored person into GuyFields plus flags for what is locked, and ReadSourceData fetches
 * basic details from one of three tables. CheckGuyFields judges the fields against a
 * GuyCheckContext; it holds no SQL itself and reaches the database through the lookups that
 * VisibleGuysContext puts in the context. The title, amount, password and tab-order helpers need
 * no connection and keep no state.
 */
#include "persons/GuyEditorRules.h"

#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QRandomGenerator>
#include <algorithm>
#include <numeric>

namespace tavrik::persons {

using db::Query;
using db::Value;

namespace {

// The limit itself is refused: 99998 is the highest code that passes, 99999 does not.
constexpr int kMaxGuyCode = 99999;

// The visibility condition of Guys g for a list value ("ALL", NULL or codes joined by ",").
const char* const kVisible =
    "(COALESCE(:Vi, 'ALL') = 'ALL' OR (',' || :Vi || ',') LIKE ('%,' || g.Guy_Code || ',%'))";

} // namespace

// The first failing check wins, so the order of the checks is the order in which the user meets
// the messages. A lookup left unset in the context skips its check, which lets the rules run
// without a database.
GuyCheck CheckGuyFields(const GuyFields& f, const GuyCheckContext& ctx)
{
    const auto refuse = [](QString message, CheckFocus focus, bool select = false) {
        GuyCheck r;
        r.ok = false;
        r.message = std::move(message);
        r.focus = focus;
        r.selectText = select;
        return r;
    };
    const QString code = f.code.trimmed();
    const QString name = f.name.trimmed();
    if (code.isEmpty())
        return refuse(EditorTexts::NoCode, CheckFocus::Code);
    if (name.isEmpty())
        return refuse(EditorTexts::NoName, CheckFocus::Name);
    if (ctx.creating && ctx.codeTaken && ctx.codeTaken(code))
        return refuse(EditorTexts::CodeTaken + u'\r' + EditorTexts::ProposedCode +
                          (ctx.nextCode ? ctx.nextCode() : QString()),
                      CheckFocus::Code, true);
    if (ctx.creating && ctx.nameHolder && !ctx.nameHolder(name, QString()).isEmpty())
        return refuse(EditorTexts::NameTaken, CheckFocus::Name, true);
    if (f.opening > Currency() && f.openingSide < 0)
        return refuse(EditorTexts::NoSide, CheckFocus::Side);
    if (f.kind < 0)
        return refuse(EditorTexts::NoNature, CheckFocus::Nature);
    // Text that is not a number also converts to 0, so the flag is what tells 'abc' from a real 0.
    // Such text and a number past the limit get the same message.
    bool numeric = false;
    const qint64 n = code.toLongLong(&numeric);
    if (!numeric || n >= kMaxGuyCode)
        return refuse(EditorTexts::CodeTooBig, CheckFocus::Code);
    // The person's own code is excepted, so keeping the name unchanged passes; a name held by
    // another asks the editor to clear it.
    if (!ctx.creating && ctx.nameHolder && !ctx.nameHolder(name, code).isEmpty()) {
        GuyCheck r = refuse(EditorTexts::NameOfOther, CheckFocus::Name);
        r.clearName = true;
        return r;
    }
    if (ctx.clubTicked && f.rfidCode.trimmed().isEmpty())
        return refuse(EditorTexts::NoClubCode, CheckFocus::ClubCode);
    if (ctx.taxSystemActive && !f.taxKind)
        return refuse(EditorTexts::NoTaxKind, CheckFocus::TaxKind);
    // Example without a tax code: tax kind 5 skips this block, tax kind 1 with trade kind 8 passes
    // at once, and tax kind 1 with another trade kind is refused.
    if (f.taxKind && *f.taxKind != 5 && f.taxCode.trimmed().isEmpty()) {
        // A final consumer needs no economic code, and then nothing further is checked.
        if (f.tradeKind && *f.tradeKind == 8)
            return {};
        return refuse(EditorTexts::NoTaxCode, CheckFocus::TaxCode);
    }
    // Comes last since no field can cure it, hence no focus.
    if (ctx.nextYearCreated)
        return refuse(EditorTexts::NextYear, CheckFocus::None);
    return {};
}

// Fills only the three lookups; flags such as creating and clubTicked are left for the caller to
// set. The lookups hold the connection by reference, so it must outlive the context, while the
// visibility value is copied into them.
GuyCheckContext VisibleGuysContext(db::Connection& c, const QString& visibility)
{
    GuyCheckContext ctx;
    // An empty list must go as NULL, which kVisible reads as 'ALL'; as empty text it would become
    // ',,' and match no person.
    const Value vi = visibility.isEmpty() ? Value::null(Value::Type::Text) : Value(visibility);
    ctx.codeTaken = [&c, vi](const QString& code) {
        return Query::scalar(
                   c,
                   QStringLiteral("SELECT COUNT(*) FROM Guys g WHERE g.Guy_Code = :C AND ") +
                       QString::fromLatin1(kVisible),
                   {{QStringLiteral("C"), Value(code)}, {QStringLiteral("Vi"), vi}})
                   .toInt() > 0;
    };
    ctx.nameHolder = [&c, vi](const QString& name, const QString& exceptCode) {
        return Query::scalar(
                   c,
                   QStringLiteral("SELECT MIN(g.Guy_Code) FROM Guys g WHERE g.G_Name = :N "
                                  "AND g.Guy_Code <> :E AND ") +
                       QString::fromLatin1(kVisible),
                   {{QStringLiteral("N"), Value(name)},
                    {QStringLiteral("E"), Value(exceptCode)},
                    {QStringLiteral("Vi"), vi}})
            .toString();
    };
    ctx.nextCode = [&c] { return NextGuyCode(c); };
    return ctx;
}

QString NextGuyCode(db::Connection& c)
{
    db::StoredProc sp(c, QStringLiteral("Last_Guy_Code;1"));
    sp.execProc();
    return sp.param(QStringLiteral("G_Code")).asString();
}

// If the product raises MoneyError, the amount comes back unmultiplied: the caller gets a value
// either way and no exception.
Currency OpeningTimesThousand(Currency amount)
{
    try {
        return amount * 1000;
    } catch (const MoneyError&) {
        return amount;
    }
}

// Cycles 1, 2, 3 and back to 1; a value outside that range, such as 0 or 7, also starts at 1.
int NextTitleForm(int current)
{
    return current >= 3 || current < 1 ? 1 : current + 1;
}

QString PrintTitle(int form, const QString& name)
{
    static const QString forms[] = {QStringLiteral("جناب آقاي "), QStringLiteral("سرکارخانم "),
                                    QStringLiteral("مديريت محترم ")};
    if (form < 1 || form > 3)
        return name;
    return forms[form - 1] + name;
}

// Follows a right-to-left window: rows from the top, and in a row the larger left edge first. With
// left and top of (10, 0), (200, 0) and (50, 30) the result is 1, 0, 2. Tops must be equal to
// share a row, and the stable sort keeps identical positions in their given order.
std::vector<int> TabOrderByPosition(const std::vector<QRect>& rects)
{
    std::vector<int> order(rects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&rects](int a, int b) {
        if (rects[a].top() != rects[b].top())
            return rects[a].top() < rects[b].top();
        return rects[a].left() > rects[b].left();
    });
    return order;
}

QString RandomPassword(int length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The array's size counts the closing zero byte, so one is taken off: 62 characters, indexes 0
    // to 61.
    constexpr int n = int(sizeof(alphabet)) - 1;
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(n)]);
    return s;
}

QString WithoutTrailingRtlMark(const QString& name)
{
    if (name.contains(QChar(0x200F)) && !name.isEmpty())
        return name.left(name.size() - 1);
    return name;
}

SourceData ReadSourceData(db::Connection& c, const QString& kind, const QString& code)
{
    SourceData d;
    QString sql;
    // The three queries give the same first five columns in the same order, so one block below
    // reads them all; an unknown kind returns with found still false and no query run.
    if (kind == u"PERSONNEL")
        sql = QStringLiteral("SELECT P_Name, P_Mobile, P_Tel, P_Add, P_NCode, P_SalaryRate FROM "
                             "Personnel WHERE P_Code = :C");
    else if (kind == u"SAHAM")
        sql = QStringLiteral("SELECT Sh_Name, Sh_Mobile, Sh_Tel, Sh_Add, Sh_NCode FROM SahamDaran "
                             "WHERE Sh_Code = :C");
    else if (kind == u"GUYS")
        sql = QStringLiteral("SELECT G_Name, Mobile, Tel, Addr, National_Code FROM Guys WHERE "
                             "Guy_Code = :C");
    else
        return d;
    Query q(c, sql);
    q.bind(QStringLiteral("C"), code);
    if (!q.first())
        return d;
    d.found = true;
    d.name = WithoutTrailingRtlMark(q.at(0).toString());
    d.mobile = q.at(1).toString();
    d.tel = q.at(2).toString();
    d.address = q.at(3).toString();
    d.nationalCode = q.at(4).toString();
    // Only the PERSONNEL query has a sixth column, so index 5 must not be read for the other
    // kinds.
    if (kind == u"PERSONNEL")
        d.credit = q.at(5).toCurrency();
    return d;
}

// False means that no person has the code. The region and recommender rows are left joined, so
// either may be missing without losing the person.
bool LoadGuyForEdit(db::Connection& c, const QString& code, LoadedGuy& out)
{
    Query q(c, QStringLiteral(
                   "SELECT g.Guy_Code, g.G_Name, g.G_Kind, g.BuyerKind, g.G_Credit, g.BYPrice, "
                   "g.BYKind, g.G_Active, g.G_Group, g.G_Region, r.GR_Name, g.PersonelCode, "
                   "g.Addr, g.Tel, g.Mobile, g.Fax, g.Postal_Code, g.National_Code, g.Tax_Code, "
                   "g.Office_Name, g.Office_Adr, g.Office_Tel1, g.Office_Tel2, g.Mail, g.Web, "
                   "g.Note, g.Print_Title, g.GurantName, g.GurantTel, g.GurantMobile, "
                   "g.GurantAddr, g.GurantDesc, g.G_RFIDCode, g.G_RFIDPass, g.LoyaltySitePass, "
                   "g.G_SMSNumber, g.RecommenderID, g.LoyaltyScore, g.Tax_GKind, g.Tax_Skind, "
                   "g.Tax_OstanCode, g.Tax_CityCode, g.Tax_PreTelCode, rec.G_Name AS RecName "
                   "FROM Guys g LEFT JOIN Guy_Region r ON r.GR_Id = g.G_Region LEFT JOIN Guys "
                   "rec ON rec.Guy_Code = g.RecommenderID WHERE g.Guy_Code = :C"));
    q.bind(QStringLiteral("C"), code);
    if (!q.first())
        return false;
    GuyFields& f = out.fields;
    const auto s = [&q](const char* n) { return q[QString::fromLatin1(n)].toString(); };
    // NULL and 0 both load as unset, so a stored 0 is not told apart from no choice.
    const auto optInt = [&q](const char* n) -> std::optional<int> {
        const db::Field v = q[QString::fromLatin1(n)];
        return v.isNull() || v.toInt() == 0 ? std::nullopt : std::optional<int>(v.toInt());
    };
    f.code = s("Guy_Code");
    f.name = s("G_Name");
    f.kind = q[u"G_Kind"].toInt();
    f.retailBuyer = s("BuyerKind") != u"M" && !s("BuyerKind").isEmpty();
    f.credit =
        Currency::fromVariant(q[u"G_Credit"].isNull() ? QVariant(0) : QVariant(s("G_Credit")));
    f.opening = q[u"BYPrice"].toCurrency();
    // Loading gives 0 or 1 and never the negative 'no side' that CheckGuyFields refuses.
    f.openingSide = q[u"BYKind"].toInt() != 0 ? 1 : 0;
    // A NULL flag counts as active.
    f.active = q[u"G_Active"].isNull() || q[u"G_Active"].toInt() != 0;
    f.group = optInt("G_Group");
    f.regionCode = q[u"G_Region"].isNull() ? QString() : s("G_Region");
    out.regionName = s("GR_Name").trimmed();
    f.personnelCode = s("PersonelCode");
    f.address = s("Addr");
    f.tel = s("Tel");
    f.mobile = s("Mobile");
    f.fax = s("Fax");
    f.postalCode = s("Postal_Code");
    f.nationalCode = s("National_Code");
    f.taxCode = s("Tax_Code");
    f.officeName = s("Office_Name");
    f.officeAddr = s("Office_Adr");
    f.officeTel1 = s("Office_Tel1");
    f.officeTel2 = s("Office_Tel2");
    f.mail = s("Mail");
    f.web = s("Web");
    f.note = s("Note");
    f.printTitle = s("Print_Title");
    f.gurantName = s("GurantName");
    f.gurantTel = s("GurantTel");
    f.gurantMobile = s("GurantMobile");
    f.gurantAddr = s("GurantAddr");
    f.gurantDesc = s("GurantDesc");
    f.rfidCode = s("G_RFIDCode");
    f.rfidPass = s("G_RFIDPass");
    f.sitePass = s("LoyaltySitePass");
    f.smsNumber = s("G_SMSNumber");
    f.recommender = s("RecommenderID");
    out.recommenderName = s("RecName");
    out.loyaltyScore = q[u"LoyaltyScore"].toCurrency();
    f.taxKind = optInt("Tax_GKind");
    f.tradeKind = optInt("Tax_Skind");
    f.province = optInt("Tax_OstanCode");
    f.city = optInt("Tax_CityCode");
    f.preTelCode = s("Tax_PreTelCode");
    q.close();

    out.openingEnabled =
        Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM LinkNewItem WHERE G_Code = :C"),
                      {{QStringLiteral("C"), Value(code)}})
            .toInt() > 0;
    // One voucher row on any account linked to the person is enough to lock the nature.
    out.natureLocked =
        Query::scalar(c,
                      QStringLiteral("SELECT COUNT(*) FROM Sanad s WHERE s.Acc_Code IN (SELECT "
                                     "a.Acc_Code FROM Guys_Acc a WHERE a.G_Code = :C)"),
                      {{QStringLiteral("C"), Value(code)}})
            .toInt() > 0;
    try {
        db::StoredProc sp(c, QStringLiteral("usp_Guy_ReView;1"));
        sp.param(QStringLiteral("Guy_Code")) = code;
        sp.execProc();
        Currency debit, credit;
        // A non-zero return leaves both sums at zero, so they are equal and nothing is locked.
        // With 500 against 300 an active person is locked; one already inactive is not.
        if (sp.returnValue() == 0) {
            debit = sp.param(QStringLiteral("_SumBedeh")).field().toCurrency();
            credit = sp.param(QStringLiteral("_SumBestan")).field().toCurrency();
        }
        out.activeLocked = debit != credit && f.active;
    } catch (const db::DbError&) {
        out.reviewFailed = true;
        return true;
    }
    Query groups(c, QStringLiteral("SELECT GG_ID FROM Guy_Group_Member WHERE Guy_Code = :C ORDER "
                                   "BY GG_ID"));
    groups.bind(QStringLiteral("C"), code).exec();
    while (groups.next())
        f.groups << groups.at(0).toInt();
    return true;
}

// The flag picks one of two separate lists; a group whose flag is NULL is in neither.
QList<GroupRow> ReadGroups(db::Connection& c, bool priceGroups)
{
    Query q(c, QStringLiteral("SELECT GG_Id, GG_Name FROM Guy_Group WHERE GG_IsPriceGroup = :P "
                              "ORDER BY GG_Id"));
    q.bind(QStringLiteral("P"), priceGroups ? 1 : 0).exec();
    QList<GroupRow> rows;
    while (q.next())
        rows.append({q.at(0).toInt(), q.at(1).toString()});
    return rows;
}

} // namespace tavrik::persons
