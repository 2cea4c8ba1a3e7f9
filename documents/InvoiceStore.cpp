// The reads and writes of the invoice editor and its line dialog (documents/Invoice.h).
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "common/Clock.h"
#include "common/Rounding.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_ghabz.h"
#include "database/procedures/posting_stock.h"
#include "documents/Invoice.h"
#include "documents/WarehouseDoc.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

namespace tavrik::documents {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// Widens the narrow table and column names that the bill kinds carry. The bytes are read as
// Latin-1, so a name outside that range would come out as different characters.
QString name(const char* s)
{
    return QString::fromLatin1(s);
}

// Empty text is stored as a typed NULL, so an empty string and a null string end up the same in
// the database. Text made of blanks is not empty here and is kept; a caller who wants blanks to
// count as nothing has to trim first.
Value textOrNull(const QString& s)
{
    return s.isEmpty() ? Value::null(Value::Type::Text) : Value(s);
}

// The goods lines' columns of the copy and of the issued invoice, under one set of names.
BillLine readLine(const Query& q)
{
    // The columns are read by name, so a query passed here may order them freely but has to supply
    // each alias used below. Both the issued and the copy SELECT rename their own columns to this
    // set; a field added here needs an alias in both.
    BillLine l;
    l.rowId = q[u"RowId"].toInt64();
    l.A_Code = q[u"A_Code"].toString().trimmed();
    l.K_Code = q[u"K_Code"].toString().trimmed();
    l.K_Name = q[u"K_Name1"].toString();
    l.unit = q[u"UName"].toString();
    l.A_Name = q[u"A_Name"].toString();
    l.desc = q[u"K_Desc"].toString();
    l.qty = q[u"K_Qty1"].toQuantity();
    l.qty2 = q[u"K_Qty2"].toQuantity();
    l.height = q[u"K_Height"].toQuantity();
    l.width = q[u"K_Width"].toQuantity();
    l.num = q[u"K_Num"].toQuantity();
    l.thickness = q[u"K_Thickness"].toQuantity();
    l.price = q[u"Price"].toCurrency();
    l.takhfif = q[u"Takhfif"].toCurrency();
    l.tax = q[u"K_Tax"].toCurrency();
    l.duty = q[u"K_Duty"].toCurrency();
    l.profit = q[u"K_Profit"].toCurrency();
    // Just the value 1 sets the flag; another number leaves it off.
    l.ctrMojodi = q[u"Ctr"].toInt() == 1;
    // The line total is derived, not read: quantity by price, cut by TruncatedLineValue, less the
    // discount, plus tax and duty. With 3 units at 1000, a discount of 200, tax 90 and duty 30 it
    // is 3000 - 200 + 90 + 30 = 2920.
    l.sumPrice = TruncatedLineValue(l.qty, l.price) - l.takhfif + l.tax + l.duty;
    l.dTakhfif = LineDiscountPercent(l.price, l.qty, l.takhfif);
    return l;
}

// Left joins keep a bill line in the result even when its goods, unit or warehouse record is gone;
// inner joins would drop the line silently. The leading and trailing blanks matter, because the
// text is spliced directly between the alias D and the word WHERE.
const char* const kLineJoins = " LEFT JOIN KalaId K ON K.K_Code = D.K_Code LEFT JOIN Unit1 U ON "
                               "U.U_Code1 = K.U_Code1 LEFT JOIN AnbarId A ON A.A_Code = D.A_Code ";

} // namespace

// Reads one issued header, whichever table its kind lives in. BillKind supplies the table and
// column names, which go in as identifier macros because SQL cannot bind a name as a parameter;
// the number is an ordinary bound value. An unknown number gives nullopt, not an empty bill.
std::optional<IssuedBill> LoadIssuedBill(db::Connection& c, Type_EBill k, int number)
{
    const BillKindInfo& i = BillKind(k);
    Query q(c, QStringLiteral("SELECT * FROM &H WHERE &N = :N"));
    q.macro(QStringLiteral("H"), db::SqlFragment::identifier(name(i.header)))
        .macro(QStringLiteral("N"), db::SqlFragment::identifier(name(i.number)))
        .bind(QStringLiteral("N"), number);
    if (!q.first())
        return std::nullopt;
    IssuedBill b;
    b.kind = k;
    b.id = q[name(i.id)].toInt64();
    b.number = number;
    b.date = q[name(i.date)].toDateTime();
    b.party = q[name(i.party)].toString().trimmed();
    b.desc = q[name(i.desc)].toString();
    b.note = q[u"Note"].toString();
    // A NULL number becomes empty text, so a bill without one can be told from a bill whose number
    // is 0.
    b.ghabzNumber = q[name(i.ghabzNumber)].isNull()
                        ? QString()
                        : QString::number(q[name(i.ghabzNumber)].toInt());
    b.sumPrice = q[u"SumPrice"].toCurrency();
    b.sumTakhfif = q[u"SumTakhfif"].toCurrency();
    b.unTakhfif = q[u"UnTakhfif"].toCurrency();
    b.totKa = q[u"Tot_Ka"].toCurrency();
    b.totAf = q[u"Tot_Af"].toCurrency();
    b.sumTax = q[u"Sum_Tax"].toCurrency();
    b.printCount = q[name(i.printCount)].toInt();
    b.voucher = q[u"S_A_Num"].toInt();
    b.money = q[u"Nu_Money"].toInt();
    b.linkId = q[u"IdLinkNumber"].toInt64();
    b.expenseCenter = q[u"ExC_Code"].toString().trimmed();
    // These columns are read for two kinds alone. For the others the fields keep their initial
    // values, and the columns are not asked for, so their header tables need not have them.
    if (k == Type_EBill::TEB_FO || k == Type_EBill::TEB_KH) {
        b.costs = q[u"Pr_Haz_Haml"].toCurrency();
        b.costAccount = q[u"Acc_Tarafe_H"].toString().trimmed();
        b.costsByPrice = q[u"Divided_Kind_Haz_Haml"].toInt() == 1;
    }
    // The overrides are trimmed here, so a field of blanks counts as empty when ReadBillParty
    // decides whether to replace the party's own name, telephone or address.
    if (k == Type_EBill::TEB_FO) {
        b.usance = q[u"Usance"].toString();
        b.nameOverride = q[u"Fo_T_Name"].toString().trimmed();
        b.telOverride = q[u"Fo_T_Tel1"].toString().trimmed();
        b.addrOverride = q[u"Fo_T_Addr"].toString().trimmed();
    }
    return b;
}

// Produces the lines of an issued bill in the order of their RowId, under the aliases that
// readLine expects. The price column differs by kind and so comes in through a macro, while the
// joins and the optional filter are put into the text before the macros are set.
QList<BillLine> IssuedBillLines(db::Connection& c, Type_EBill k, int number)
{
    const BillKindInfo& i = BillKind(k);
    Query q(c,
            QStringLiteral("SELECT D.RowId, D.A_Code, D.K_Code, D.K_Desc, D.K_Qty1, D.K_Qty2, "
                           "D.&P AS Price, D.Sum_Takhfif AS Takhfif, D.Tax AS K_Tax, D.Duty AS "
                           "K_Duty, D.K_Profit, D.K_Height, D.K_Width, D.K_Num, D.Ctrl_Flag AS "
                           "Ctr, K.K_Name1, K.K_Thickness, U.Name AS UName, A.A_Name FROM &L "
                           "D%1WHERE D.&N = :N%2 ORDER BY D.RowId")
                .arg(QLatin1String(kLineJoins),
                     k == Type_EBill::TEB_FO ? QStringLiteral(" AND COALESCE(D.K_Kind, 'F') = 'F'")
                                             : QString()));
    // The macro &N and the parameter :N share a letter but are separate: the first is the name of
    // the number column, the second the number searched for.
    q.macro(QStringLiteral("P"), db::SqlFragment::identifier(name(i.price)))
        .macro(QStringLiteral("L"), db::SqlFragment::identifier(name(i.lines)))
        .macro(QStringLiteral("N"), db::SqlFragment::identifier(name(i.number)))
        .bind(QStringLiteral("N"), number);
    q.exec();
    QList<BillLine> out;
    while (q.next())
        out << readLine(q);
    return out;
}

namespace {

// Builds the one SELECT behind both copy readers, so a list and a single line have the same
// columns. The extra condition lands between the fixed conditions and ORDER BY, so it has to be
// empty or start with " AND". A NULL K_Kind counts as 'F'; rows of another kind are left out.
QString copyLinesSql(const QString& extra)
{
    return QStringLiteral("SELECT D.RowID AS RowId, D.A_Code, D.K_Code, D.K_Desc, D.K_Qty1, "
                          "D.K_Qty2, D.Price, D.Takhfif, D.K_Tax, D.K_Duty, D.K_Profit, "
                          "D.K_Height, D.K_Width, D.K_Num, D.CtrMojodi AS Ctr, K.K_Name1, "
                          "K.K_Thickness, U.Name AS UName, A.A_Name FROM TmpDFactor D%1WHERE "
                          "D.Id = :T AND COALESCE(D.K_Kind, 'F') = 'F'%2 ORDER BY D.RowID")
        .arg(QLatin1String(kLineJoins), extra);
}

} // namespace

// The goods lines of one editing copy, in RowID order. A copy without such lines gives an empty
// list, the same answer as for an unknown id.
QList<BillLine> CopyBillLines(db::Connection& c, qint64 tempId)
{
    Query q(c, copyLinesSql(QString()));
    q.bind(QStringLiteral("T"), qlonglong(tempId));
    q.exec();
    QList<BillLine> out;
    while (q.next())
        out << readLine(q);
    return out;
}

// The row has to belong to the given copy as well as carry the given RowID. A RowID from another
// copy, or one whose K_Kind is not 'F', gives nullopt.
std::optional<BillLine> CopyBillLine(db::Connection& c, qint64 tempId, qint64 rowId)
{
    Query q(c, copyLinesSql(QStringLiteral(" AND D.RowID = :R")));
    q.bind(QStringLiteral("T"), qlonglong(tempId)).bind(QStringLiteral("R"), qlonglong(rowId));
    if (!q.first())
        return std::nullopt;
    return readLine(q);
}

BillParty ReadBillParty(db::Connection& c, const IssuedBill& b)
{
    // The account is looked up in four places in turn: Guys_Acc, Personnel_Acc, Sahamdaran_Acc and
    // at last Accounting_Code. The first hit decides and ends the search, so an account linked in
    // two of them is shown from the earlier one. When none matches, the result carries the account
    // and nothing more.
    BillParty p;
    p.account = b.party;
    if (p.account.isEmpty())
        return p;
    const Value acc(p.account);
    // The account link is what counts as a hit. Because Guys is joined from the left, a link whose
    // Guys record is missing still stops the search here and still marks the party as a person.
    Query g(c, QStringLiteral("SELECT A.G_Code, G.G_Name, G.Tel, G.Addr, G.G_Credit, G.G_Group, "
                              "G.G_Region, G.Mobile, G.Print_Title FROM Guys_Acc A LEFT JOIN Guys "
                              "G ON G.Guy_Code = A.G_Code WHERE A.Acc_Code = :A"));
    g.bind(QStringLiteral("A"), acc);
    if (g.first()) {
        p.person = true;
        p.code = g.at(0).toString().trimmed();
        p.name = g.at(1).toString();
        p.tel = g.at(2).toString();
        // Cuts the stored address at 70 characters. An override from the bill replaces it further
        // down and is not cut.
        p.addr = g.at(3).toString().left(70);
        p.credit = g.at(4).toString().trimmed();
        p.group = g.at(5).toInt();
        p.region = g.at(6).toInt();
        p.mobile = g.at(7).toString();
        // A blank print title falls back to the name. This has to stay ahead of the overrides
        // below: at this point p.name is still the recorded name, so a name typed on the bill
        // changes p.name but not the title.
        p.printTitle = g.at(8).toString().trimmed().isEmpty() ? p.name : g.at(8).toString();
        // Overrides apply to this kind alone, and field by field: a bill with just a telephone
        // override keeps the recorded name and address.
        if (b.kind == Type_EBill::TEB_FO) {
            if (!b.nameOverride.isEmpty())
                p.name = b.nameOverride;
            if (!b.telOverride.isEmpty())
                p.tel = b.telOverride;
            if (!b.addrOverride.isEmpty())
                p.addr = b.addrOverride;
        }
        return p;
    }
    g.close();
    Query pe(c, QStringLiteral("SELECT A.Personnel_Code, P.P_Name, P.P_Tel, P.P_Add FROM "
                               "Personnel_Acc A LEFT JOIN Personnel P ON P.P_Code = "
                               "A.Personnel_Code WHERE A.Acc_Code = :A"));
    pe.bind(QStringLiteral("A"), acc);
    if (pe.first()) {
        p.code = pe.at(0).toString().trimmed();
        p.name = pe.at(1).toString();
        p.tel = pe.at(2).toString();
        p.addr = pe.at(3).toString();
        return p;
    }
    pe.close();
    Query sh(c, QStringLiteral("SELECT A.Sh_Code, S.Sh_Name, S.Sh_Tel, S.Sh_Add FROM "
                               "Sahamdaran_Acc A LEFT JOIN SahamDaran S ON S.Sh_Code = A.Sh_Code "
                               "WHERE A.Acc_Code = :A"));
    sh.bind(QStringLiteral("A"), acc);
    if (sh.first()) {
        p.code = sh.at(0).toString().trimmed();
        p.name = sh.at(1).toString();
        p.tel = sh.at(2).toString();
        p.addr = sh.at(3).toString();
        return p;
    }
    sh.close();
    // The last resort is the account itself, which has a name and a limit but no address or
    // telephone. The limit is turned into text without decimals because credit is a text field,
    // the form in which CreditCheckApplies takes a credit.
    Query a(c, QStringLiteral("SELECT Acc_Name, L_Bedeh FROM Accounting_Code WHERE Acc_Code = :A"));
    a.bind(QStringLiteral("A"), acc);
    if (a.first()) {
        p.name = a.at(0).toString().trimmed();
        p.credit = a.at(1).toCurrency().toFixed(0);
    }
    return p;
}

std::optional<CopyBill> ReadCopyBill(db::Connection& c, qint64 tempId)
{
    // The join to HeadS turns the copy's S_A_Num into that voucher's M_Num. It is a left join so
    // that a copy with no matching voucher is still found.
    Query q(c, QStringLiteral("SELECT T.*, H.M_Num AS NuSanad FROM TmpHFactor T LEFT JOIN HeadS H "
                              "ON H.A_Num = T.S_A_Num WHERE T.Id = :T"));
    q.bind(QStringLiteral("T"), qlonglong(tempId));
    if (!q.first())
        return std::nullopt;
    CopyBill b;
    b.items = q[u"Items"].toInt();
    b.sumPrice = q[u"Sum_Price"].toCurrency();
    b.sumTakhfif = q[u"Sum_Takhfif"].toCurrency();
    b.unTakhfif = q[u"Un_Takhfif"].toCurrency();
    // The whole discount is added up here: the bill-level part plus the sum of the line discounts.
    // With 500 on the bill and 200 on the lines it is 700.
    b.totTakhfif = b.unTakhfif + b.sumTakhfif;
    b.totPrice = q[u"Tot_Price"].toCurrency();
    b.kahandeh = q[u"Sum_Kahandeh"].toCurrency();
    b.afzayandeh = q[u"Sum_Afzayandeh"].toCurrency();
    b.sumTax = q[u"Sum_Tax"].toCurrency();
    b.costs = q[u"Pr_Haz_Haml"].toCurrency();
    b.date = q[u"Tarikh_faktor"].toDateTime();
    b.note = q[u"Note"].toString();
    b.desc = q[u"TDesc"].toString();
    b.usance = q[u"Usance"].toString();
    b.recive = q[u"Recive_Name"].toString();
    b.trans = q[u"Trans_Name"].toString();
    b.ghabz = q[u"NuGhabz"].toInt();
    // This is M_Num from HeadS, whereas the voucher field filled by LoadIssuedBill is S_A_Num
    // itself. The two numbers are not interchangeable.
    b.voucher = q[u"NuSanad"].toInt();
    return b;
}

Editable CanEditBill(db::Connection& c, Type_EBill k, int number)
{
    // The decision is left to the database. The procedure answers twice: the output parameter
    // CanED says yes or no, and the return value carries the code that CanEditRefusal turns into
    // text. CanED has to be declared as output before the call for its answer to be read
    // afterwards.
    StoredProc sp(c, QStringLiteral("CanED_Factor;1"));
    // The procedure has its own numbering of bill kinds, kept in canEdKind; the enum value is not
    // passed.
    sp.param(QStringLiteral("F_Kind")) = BillKind(k).canEdKind;
    sp.param(QStringLiteral("Nu_factor")) = number;
    sp.param(QStringLiteral("CanED")).setOutput();
    sp.execProc();
    Editable e;
    e.can = sp.param(QStringLiteral("CanED")).asBoolean();
    e.code = sp.returnValue();
    return e;
}

QString CanEditRefusal(int code)
{
    // Three codes have a text. Any other code gives an empty string, which means there is no
    // message for it and not that editing is allowed; that answer is in Editable::can.
    switch (code) {
    case -4:
        return BillTexts::CanEdBranch;
    case -3:
        return BillTexts::CanEdVoucher;
    case -2:
        return BillTexts::CanEdCommission;
    default:
        return {};
    }
}

BillSaveCheck ValidateEditedBill(int goodsLines, const QString& party, const QString& numberText,
                                 Currency discounts, Currency gross, Currency costs,
                                 Currency payable)
{
    using F = BillSaveCheck;
    // The rules run in a fixed order and the first one broken is reported, together with the field
    // it concerns. A bill with no lines and no party therefore hears about the lines first. An
    // empty result means all the rules passed.
    if (goodsLines == 0)
        return {BillTexts::NoGoodsLines, F::Lines};
    if (party.trimmed().isEmpty())
        return {BillTexts::NoParty, F::None};
    if (numberText.trimmed().isEmpty())
        return {BillTexts::NoNumber, F::Number};
    // Equality is refused too: discounts of 1000 on a gross of 1000 fail, 999 pass. A gross of
    // zero fails as well, even with no discount, since 0 >= 0.
    if (discounts >= gross)
        return {BillTexts::DiscountTooBig, F::Discount};
    // Tested ahead of the minimum below, so costs of 900 on a payable of 800 are reported as above
    // the payable and not as too small. Costs equal to the payable pass.
    if (costs > payable)
        return {BillTexts::CostAbovePayable, F::Costs};
    // Zero means no costs and passes. Any other amount has to reach 1000: 999 is refused, 1000
    // accepted, and a negative amount is refused as well because it is below the minimum.
    if (!costs.isZero() && costs < Currency::fromWhole(1000))
        return {BillTexts::CostTooSmall, F::Costs};
    return {};
}

bool CreditAnswerAccepts(int haveCredit, const std::function<bool()>& ask,
                         const std::function<void()>& warn)
{
    // Three outcomes of the credit check: 2 warns and goes on, 0 leaves the decision to the user's
    // answer, and any other value is accepted without a word. The dialogs come in as callbacks,
    // which keeps the rule apart from the screen; at most one of them is called, and it must not
    // be an empty function.
    if (haveCredit == 2) {
        warn();
        return true;
    }
    if (haveCredit == 0)
        return ask();
    return true;
}

bool CreditCheckApplies(const QString& creditText, const QString& partyCode)
{
    // Without a party code there is nobody to hold a credit, so the text is not looked at.
    if (partyCode.trimmed().isEmpty())
        return false;
    // The text may carry thousands separators, which are removed before parsing: "1,500,000" is
    // read as 1500000. Text that does not parse and a credit of zero both mean that no check is
    // made. A negative credit is not zero, so the check applies.
    const auto credit = Currency::parse(QString(creditText).remove(u',').trimmed());
    return credit && !credit->isZero();
}

namespace {

// The start shared by both goods searches. It ends inside the WHERE clause with a blank, so a
// caller adds its own condition beginning with AND and has to bind :A. The inner join limits the
// result to active goods that have an Inventory row in that warehouse; goods known in KalaId alone
// are not found.
const char* const kGoodsSelect =
    "SELECT I.A_Code, I.K_Code, K.K_Name1, I.Mojodi, COALESCE(K.K_NuInBox, 0) AS K_NuInBox, "
    "K.K_Thickness, I.L_P_Kharid, I.L_P_Forosh, K.K_PrKH, K.K_PrFo, K.K_PrRe, K.P_Fo2, K.P_Fo3, "
    "K.P_Fo4, K.P_Fo5, K.Point_Flag, K.Serial_Flag, K.Exp_Flag, K.Model_Flag, K.K_HasDimension "
    "FROM Inventory I JOIN KalaId K ON K.K_Code = I.K_Code WHERE K.Active = 1 AND I.A_Code = :A ";

BillGoods readGoods(const Query& q)
{
    // Stock and last prices come from the Inventory row and so belong to one warehouse; the list
    // prices and flags come from KalaId and are the same for all warehouses.
    BillGoods g;
    g.A_Code = q[u"A_Code"].toString().trimmed();
    g.K_Code = q[u"K_Code"].toString().trimmed();
    g.K_Name = q[u"K_Name1"].toString();
    g.stock = q[u"Mojodi"].toQuantity();
    g.nuInBox = q[u"K_NuInBox"].toQuantity();
    g.thickness = q[u"K_Thickness"].toQuantity();
    g.lastKharid = q[u"L_P_Kharid"].toCurrency();
    g.lastForosh = q[u"L_P_Forosh"].toCurrency();
    g.listKh = q[u"K_PrKH"].toCurrency();
    g.listFo = q[u"K_PrFo"].toCurrency();
    g.listRe = q[u"K_PrRe"].toCurrency();
    g.fo2 = q[u"P_Fo2"].toCurrency();
    g.fo3 = q[u"P_Fo3"].toCurrency();
    g.fo4 = q[u"P_Fo4"].toCurrency();
    g.fo5 = q[u"P_Fo5"].toCurrency();
    g.point = q[u"Point_Flag"].toInt() == 1;
    g.serial = q[u"Serial_Flag"].toInt() == 1;
    g.exp = q[u"Exp_Flag"].toInt() == 1;
    g.model = q[u"Model_Flag"].toInt() == 1;
    g.dimension = q[u"K_HasDimension"].toInt() == 1;
    return g;
}

} // namespace

std::optional<BillGoods> FindBillGoods(db::Connection& c, const QString& A_Code,
                                       const QString& K_Code)
{
    // Matches the code exactly as passed, with no trimming and no other column tried.
    // FindBasketGoods is the forgiving search for typed or scanned input.
    Query q(c, QLatin1String(kGoodsSelect) + QStringLiteral("AND I.K_Code = :K"));
    q.bind(QStringLiteral("A"), A_Code).bind(QStringLiteral("K"), K_Code);
    if (!q.first())
        return std::nullopt;
    return readGoods(q);
}

std::optional<BillGoods> FindBasketGoods(db::Connection& c, const QString& A_Code,
                                         const QString& code)
{
    // Trims the input once, and blank input stops here so that it cannot match goods whose barcode
    // or user code is blank.
    const QString t = code.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The columns are tried in this order and the first match wins. If "105" is the barcode of one
    // item and the K_Code of another, the item with the barcode is returned. The order of the list
    // is therefore part of the behaviour.
    for (const char* col : {"Barcode", "K_CodeUser", "K_Code"}) {
        // A barcode or user code may be shared by several goods. Sorting by K_Code makes the
        // choice among them the same each time. The column name is a macro since it cannot be
        // bound, and it comes from the fixed list above.
        Query q(c, QLatin1String(kGoodsSelect) + QStringLiteral("AND K.&C = :K ORDER BY I.K_Code"));
        q.macro(QStringLiteral("C"), db::SqlFragment::identifier(name(col)))
            .bind(QStringLiteral("A"), A_Code)
            .bind(QStringLiteral("K"), t);
        if (q.first())
            return readGoods(q);
    }
    return std::nullopt;
}

Quantity OwnIssuedQuantity(db::Connection& c, Type_EBill k, int number, const QString& A_Code,
                           const QString& K_Code)
{
    // The quantity matters for two kinds. The others get an empty quantity without a query.
    if (k != Type_EBill::TEB_FO && k != Type_EBill::TEB_BKH)
        return {};
    const BillKindInfo& i = BillKind(k);
    // Adds up what this bill itself already holds of the goods in the warehouse, over all its
    // matching lines. SUM over no rows is NULL, so COALESCE turns a bill without these goods into
    // 0. The kind filter is the one IssuedBillLines uses, so both look at the same lines.
    return Query::scalar(c,
                         QStringLiteral("SELECT COALESCE(SUM(K_Qty1), 0) FROM %1 WHERE %2 = :N "
                                        "AND A_Code = :A AND K_Code = :K%3")
                             .arg(name(i.lines), name(i.number),
                                  k == Type_EBill::TEB_FO
                                      ? QStringLiteral(" AND COALESCE(K_Kind, 'F') = 'F'")
                                      : QString()),
                         {{QStringLiteral("N"), Value(number)},
                          {QStringLiteral("A"), Value(A_Code)},
                          {QStringLiteral("K"), Value(K_Code)}})
        .toQuantity();
}

Currency DefaultLinePrice(db::Connection& c, Type_EBill k, const BillGoods& g,
                          const QString& partyAcc, Currency formulaPrice)
{
    const BillKindInfo& i = BillKind(k);
    // A lambda so that the rate lookup runs in the branches that need it and not for a price
    // already at hand in g.
    const auto rate = [&] { return app::GetKalaRate(c, g.K_Code, partyAcc, i.billState); };
    switch (k) {
    case Type_EBill::TEB_BFO:
        // Without a party there is no party rate to ask for, so the warehouse's last price is
        // used. The next case does the same with the other last price.
        return partyAcc.isEmpty() ? g.lastForosh : rate();
    case Type_EBill::TEB_BKH:
        return partyAcc.isEmpty() ? g.lastKharid : rate();
    case Type_EBill::TEB_KH: {
        // "LA" asks for the rate, "LI" takes the list price, and any other setting proposes no
        // price.
        const QString o = app::Opt.Kh_DefKindKalaPrice;
        if (o == u"LA")
            return rate();
        if (o == u"LI")
            return g.listKh;
        return {};
    }
    case Type_EBill::TEB_FO:
        // Of the four kinds this one alone leaves the switch; the rules below are for it.
        break;
    }
    // A positive formula price goes ahead of the options. Zero or a negative one counts as no
    // formula result, and the options decide. The other kinds have returned already, so for them
    // the formula price has no effect.
    if (formulaPrice > Currency())
        return formulaPrice;
    const QString o = app::Opt.Fo_DefKindKalaPrice;
    if (o == u"LA")
        return rate();
    // Past this point the setting is "LI", and a second option names which list price to take.
    // With "LI" and "03", for example, the result is g.fo3. A value outside the list below gives
    // no price.
    if (o != u"LI")
        return {};
    const QString v = app::Opt.Fo_DefValueKalaPrice;
    if (v == u"RE")
        return g.listRe;
    if (v == u"FO")
        return g.listFo;
    if (v == u"02")
        return g.fo2;
    if (v == u"03")
        return g.fo3;
    if (v == u"04")
        return g.fo4;
    if (v == u"05")
        return g.fo5;
    return {};
}

std::optional<ExistingLine> FindCopyLine(db::Connection& c, qint64 tempId, const QString& A_Code,
                                         const QString& K_Code)
{
    // Finds the line that already holds these goods from this warehouse, so that the caller can
    // compare or merge. If there are several, the one with the lowest RowID is returned and the
    // rest are not reported.
    Query q(c, QStringLiteral("SELECT RowID, K_Qty1, Price, Takhfif, K_Height, K_Width, K_Num FROM "
                              "TmpDFactor WHERE Id = :T AND A_Code = :A AND K_Code = :K AND "
                              "COALESCE(K_Kind, 'F') = 'F' ORDER BY RowID"));
    q.bind(QStringLiteral("T"), qlonglong(tempId))
        .bind(QStringLiteral("A"), A_Code)
        .bind(QStringLiteral("K"), K_Code);
    if (!q.first())
        return std::nullopt;
    ExistingLine l;
    l.rowId = q.at(0).toInt64();
    l.qty = q.at(1).toQuantity();
    l.price = q.at(2).toCurrency();
    l.takhfif = q.at(3).toCurrency();
    l.height = q.at(4).toQuantity();
    l.width = q.at(5).toQuantity();
    l.num = q.at(6).toQuantity();
    return l;
}

int InsertBillLine(db::Connection& c, qint64 tempId, const BillLineValues& v, qint64& rowId)
{
    // Cleared first, so a caller sees 0 whenever the procedure refuses the row. The function's
    // result is the procedure's own return value, with 1 as success.
    rowId = 0;
    // The row, its dimensions and the rows that follow it are written whole or not at all.
    db::Transaction t(c);
    StoredProc sp(c, QStringLiteral("N_TmpBill_Record;1"));
    sp.param(QStringLiteral("Tmp_Id")) = qlonglong(tempId);
    sp.param(QStringLiteral("A_Code")) = v.A_Code;
    sp.param(QStringLiteral("K_Code")) = v.K_Code;
    sp.param(QStringLiteral("K_Desc")) = textOrNull(v.desc);
    sp.param(QStringLiteral("K_Qty")) = v.qty1;
    sp.param(QStringLiteral("K_Qty2")) = v.qty2;
    sp.param(QStringLiteral("Price")) = v.price;
    sp.param(QStringLiteral("Takhfif")) = v.takhfif;
    sp.param(QStringLiteral("K_Profit")) = v.profit;
    sp.param(QStringLiteral("K_Tax")) = v.tax;
    sp.param(QStringLiteral("K_Duty")) = v.duty;
    sp.param(QStringLiteral("Hazineh")) = Currency();
    sp.param(QStringLiteral("K_Kind")) = QStringLiteral("F");
    sp.param(QStringLiteral("KAward_PId")) = Value::null(Value::Type::Integer);
    // This parameter goes both ways: it is sent as 0 and comes back holding the RowID of the new
    // row. It has to be marked as input and output before the call, otherwise the id read below
    // would not be the new one.
    sp.param(QStringLiteral("Id_NIR")) = qlonglong(0);
    sp.param(QStringLiteral("Id_NIR")).setInputOutput();
    sp.execProc();
    const int rv = sp.returnValue();
    // Leaves before the commit, so a refused row goes no further, and hands the refusal code to
    // the caller.
    if (rv != 1)
        return rv;
    rowId = sp.param(QStringLiteral("Id_NIR")).asInt64();
    // The procedure takes no dimensions, so they are written to the new row afterwards. CtrMojodi
    // is copied from the goods at this moment; missing goods or a NULL there count as 0.
    // copyLinesSql reads the copied value, so a later change to the goods does not alter this
    // line.
    Query(c, QStringLiteral("UPDATE TmpDFactor SET K_Width = :W, K_Height = :H, K_Num = :N, "
                            "CtrMojodi = COALESCE((SELECT CtrMojodi FROM KalaId WHERE K_Code = "
                            ":K), 0) WHERE RowID = :R"))
        .bind(QStringLiteral("W"), v.width)
        .bind(QStringLiteral("H"), v.height)
        .bind(QStringLiteral("N"), v.num)
        .bind(QStringLiteral("K"), v.K_Code)
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
    // Without link tracking, or with a row id above the limit, nothing is tied to the row, but the
    // row itself is still valid. It has to be committed here, or this early return would lose it.
    if (!v.linkTracking || rowId > kMaxLinkedRowId) {
        t.commit();
        return rv;
    }
    // Models, expiry dates and serials entered before the line existed are handed to the new row.
    // They are found by copy, warehouse and goods, the keys known at that time.
    for (const char* proc : {"Set_TmpModelRowId_ToParent;1", "Set_TmpExpRowId_ToParent;1",
                             "Set_TmpSerialRowId_ToParent;1"}) {
        // For untracked goods the loop ends on its first pass and no procedure is called. It is a
        // break and not a return because the dispatch notes below still have to be moved and the
        // work committed.
        if (!v.tracked)
            break;
        StoredProc p(c, name(proc));
        p.param(QStringLiteral("TmpHeader_id")) = qlonglong(tempId);
        p.param(QStringLiteral("A_Code")) = v.A_Code;
        p.param(QStringLiteral("K_Code")) = v.K_Code;
        p.param(QStringLiteral("Parent_RowId")) = qlonglong(rowId);
        p.execProc();
    }
    // The dispatch notes of the new line follow it too.
    Query(c, QStringLiteral("UPDATE TmpGhabzErsal SET TmpDetail_RowID = :R WHERE TmpHeader_ID = "
                            ":T AND TmpDetail_RowID = 0 AND A_Code = :A AND K_Code = :K"))
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .bind(QStringLiteral("T"), qlonglong(tempId))
        .bind(QStringLiteral("A"), v.A_Code)
        .bind(QStringLiteral("K"), v.K_Code)
        .exec();
    // Notes entered before the line had a row were stored under row 0 and now carry the new id. If
    // the new row is 57, a DispatchKey with row 57 finds them. The commit comes last so that the
    // row and its notes change together.
    t.commit();
    return rv;
}

void UpdateBillLine(db::Connection& c, qint64 tempId, qint64 rowId, const BillLineValues& v,
                    bool writeDimensions, bool clearEmptyDesc)
{
    // The SET list grows with the two choices. Goods code and CtrMojodi are not in it: a line can
    // change its warehouse but keeps its goods. An empty description leaves the stored one alone
    // unless clearEmptyDesc is set, in which case NULL is written.
    Query q(c,
            QStringLiteral("UPDATE TmpDFactor SET A_Code = :A, Price = :P, Takhfif = :T, K_Qty1 "
                           "= :Q1, K_Qty2 = :Q2, K_Profit = :Pr, K_Tax = :Tax, K_Duty = :Duty%1%2 "
                           "WHERE Id = :Id AND RowID = :R")
                .arg(writeDimensions ? QStringLiteral(", K_Width = :W, K_Height = :H, K_Num = :N")
                                     : QString(),
                     (clearEmptyDesc || !v.desc.isEmpty()) ? QStringLiteral(", K_Desc = :D")
                                                           : QString()));
    q.bind(QStringLiteral("A"), v.A_Code)
        .bind(QStringLiteral("P"), v.price)
        .bind(QStringLiteral("T"), v.takhfif)
        .bind(QStringLiteral("Q1"), v.qty1)
        .bind(QStringLiteral("Q2"), v.qty2)
        .bind(QStringLiteral("Pr"), v.profit)
        .bind(QStringLiteral("Tax"), v.tax)
        .bind(QStringLiteral("Duty"), v.duty)
        .bind(QStringLiteral("Id"), qlonglong(tempId))
        .bind(QStringLiteral("R"), qlonglong(rowId));
    // These binds repeat the conditions used to build the text. The two have to change together,
    // since a parameter may be bound just when its placeholder is in the statement.
    if (writeDimensions)
        q.bind(QStringLiteral("W"), v.width)
            .bind(QStringLiteral("H"), v.height)
            .bind(QStringLiteral("N"), v.num);
    if (clearEmptyDesc || !v.desc.isEmpty())
        q.bind(QStringLiteral("D"), textOrNull(v.desc));
    q.exec();
}

void DeleteBillLine(db::Connection& c, qint64 tempId, qint64 rowId)
{
    // The dispatch notes of the line go in the same transaction as the line's own removal, so no
    // notes are left pointing at a row that is gone.
    db::Transaction t(c);
    Query(c, QStringLiteral("DELETE FROM TmpGhabzErsal WHERE TmpHeader_ID = :T AND "
                            "TmpDetail_RowID = :R"))
        .bind(QStringLiteral("T"), qlonglong(tempId))
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
    DeleteSlipLine(c, tempId, rowId);
    t.commit();
}

Currency RowProfit(db::Connection& c, Type_EBill k, const QString& K_Code, Currency discount,
                   const QDate& date, Currency price, Quantity calcQty)
{
    // Profit is worked out for one kind, and then only if the option is on. In the other cases the
    // result is an empty amount and no cost lookup is made.
    if (k != Type_EBill::TEB_FO || !app::Opt.CalcProfitOnFO)
        return {};
    // Rounded to four decimals with ties going to the even digit, so 12.34565 becomes 12.3456 and
    // 12.34575 becomes 12.3458. Over many lines this avoids the upward drift of rounding each tie
    // up.
    return app::KalaRowProfit(c, K_Code, calcQty, price, date, discount, Currency())
        .rounded(4, Rounding::HalfToEven);
}

QList<BasketRow> BasketRows(db::Connection& c, std::optional<QChar> letter,
                            std::optional<qint64> basketId)
{
    // A letter wins when both are given. With neither, the search still goes by letter, which
    // keeps the *basketId below from being read while it is empty.
    const bool byLetter = letter || !basketId;
    Query q(c,
            QStringLiteral("SELECT B.K_Code, B.K_Qty, B.K_Price, K.B_Takhfifable FROM Pos_Basket "
                           "B JOIN Pos_Key_Redifinition K ON B.Pr_Row_Id = K.Row_Id WHERE %1 "
                           "ORDER BY B.RowId")
                .arg(byLetter ? QStringLiteral("K.Pos_KeyTitle = :L")
                              : QStringLiteral("B.Pr_Row_Id = :L")));
    if (byLetter)
        q.bind(QStringLiteral("L"), QString(letter.value_or(QChar())));
    else
        q.bind(QStringLiteral("L"), qlonglong(*basketId));
    q.exec();
    QList<BasketRow> out;
    while (q.next()) {
        BasketRow r;
        r.K_Code = q.at(0).toString().trimmed();
        r.qty = q.at(1).toQuantity();
        r.price = q.at(2).toCurrency();
        // An unset flag counts as discountable; a stored value other than 1 turns it off. This
        // differs from the goods flags in readGoods, where 1 has to be stated.
        r.takhfifable = q.at(3).isNull() || q.at(3).toInt() == 1;
        out << r;
    }
    return out;
}

std::optional<QChar> BasketLetterOf(QChar ch)
{
    const char16_t u = ch.unicode();
    // Latin letters are folded to lower case, so 'A' and 'a' open the same basket.
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
        return QChar(u).toLower();
    // The Persian letters: the Arabic block's letters with the four Persian ones and the two
    // Persian forms of kaf and yeh.
    const bool arabicLetter = (u >= 0x0621 && u <= 0x063A) || (u >= 0x0641 && u <= 0x064A);
    const bool persian =
        u == 0x067E || u == 0x0686 || u == 0x0698 || u == 0x06AF || u == 0x06A9 || u == 0x06CC;
    // Returned as typed, without folding. Arabic kaf 0x0643 and Persian kaf 0x06A9 are both
    // accepted but remain two different letters, as do the two forms of yeh. Digits and
    // punctuation fall through to nullopt.
    if (arabicLetter || persian)
        return QChar(u);
    return std::nullopt;
}

std::optional<RetailRule> FindRetailDiscount(db::Connection& c, const QDate& date)
{
    // When several rules cover the day, the one that sorts first by RD_ID is used and the others
    // are ignored.
    Query q(c, QStringLiteral("SELECT RD_ID, Dis_KindOfKala, Dis_FreeKind, Dis_FreeQty FROM "
                              "RetailDiscount_H WHERE Dis_FromDate < :Next AND Dis_ToDate >= :D "
                              "ORDER BY RD_ID"));
    // The rule's days compared as days: from not after the date, to not before it.
    q.bind(QStringLiteral("D"), QDateTime(date, QTime(0, 0)))
        .bind(QStringLiteral("Next"), QDateTime(date.addDays(1), QTime(0, 0)));
    if (!q.first())
        return std::nullopt;
    RetailRule r;
    r.id = q.at(0).toString();
    r.kindOfKala = q.at(1).toString().trimmed();
    r.freeKind = q.at(2).toInt();
    r.freeQty = q.at(3).toQuantity();
    return r;
}

namespace {

std::vector<std::pair<QString, Value>> dispatchBinds(const DispatchKey& k)
{
    // The four parameter names are those of kDispatchWhere and of the INSERT in AddDispatchNote. A
    // statement that uses them must not give T, R, A or K another meaning, which is why the extra
    // parameters there have other names.
    return {{QStringLiteral("T"), Value(qlonglong(k.tempId))},
            {QStringLiteral("R"), Value(qlonglong(k.rowId))},
            {QStringLiteral("A"), Value(k.A_Code)},
            {QStringLiteral("K"), Value(k.K_Code)}};
}

// A note belongs to a line through all four values together. Row 0 stands for a line not yet
// stored, so warehouse and goods are needed to keep the notes of different unsaved lines apart.
const char* const kDispatchWhere = " WHERE TmpHeader_ID = :T AND TmpDetail_RowID = :R AND A_Code "
                                   "= :A AND K_Code = :K";

} // namespace

QList<DispatchNote> DispatchNotes(db::Connection& c, const DispatchKey& k)
{
    // The values are read by position below, so the order of this column list and the indexes have
    // to change together. Notes come in the order of their AutoID.
    Query q(c, QStringLiteral("SELECT AutoID, K_Qty1, HDate, DriverName, CarName, CarNu, Note, "
                              "Baskoll_Nu, Extra1, Extra2, Extra3 FROM TmpGhabzErsal") +
                   QLatin1String(kDispatchWhere) + QStringLiteral(" ORDER BY AutoID"));
    for (const auto& [n, v] : dispatchBinds(k))
        q.bind(n, v);
    q.exec();
    QList<DispatchNote> out;
    while (q.next()) {
        DispatchNote n;
        n.autoId = q.at(0).toInt64();
        n.qty = q.at(1).toQuantity();
        n.date = DateTimeToSolarText(q.at(2).toDateTime());
        n.driver = q.at(3).toString();
        n.carName = q.at(4).toString();
        n.carNu = q.at(5).toString();
        n.note = q.at(6).toString();
        n.baskool = q.at(7).toString();
        // The three Extra columns hold the driver's telephone, the waybill and the other remark.
        // AddDispatchNote writes them in the same order.
        n.driverTel = q.at(8).toString();
        n.waybill = q.at(9).toString();
        n.other = q.at(10).toString();
        out << n;
    }
    return out;
}

Quantity DispatchTotal(db::Connection& c, const DispatchKey& k)
{
    // Sums the same notes that DispatchNotes lists. A line without notes gives 0, since COALESCE
    // replaces the NULL of an empty sum.
    Query q(c, QStringLiteral("SELECT COALESCE(SUM(K_Qty1), 0) FROM TmpGhabzErsal") +
                   QLatin1String(kDispatchWhere));
    for (const auto& [n, v] : dispatchBinds(k))
        q.bind(n, v);
    return q.first() ? q.at(0).toQuantity() : Quantity();
}

void AddDispatchNote(db::Connection& c, const DispatchKey& k, const DispatchNote& n)
{
    // The note's own autoId is not written; DispatchNotes and DeleteDispatchNote use the AutoID
    // column of the stored row. Under row 0 the note waits for its line, and InsertBillLine later
    // moves it.
    Query q(c, QStringLiteral("INSERT INTO TmpGhabzErsal (TmpHeader_ID, TmpDetail_RowID, A_Code, "
                              "K_Code, K_Qty1, HDate, DriverName, CarName, CarNu, Note, "
                              "Baskoll_Nu, Extra1, Extra2, Extra3) VALUES (:T, :R, :A, :K, :Q, "
                              ":D, :Dr, :CN, :Nu, :No, :B, :E1, :E2, :E3)"));
    for (const auto& [nm, v] : dispatchBinds(k))
        q.bind(nm, v);
    q.bind(QStringLiteral("Q"), n.qty)
        .bind(QStringLiteral("D"), QDateTime(SolarTextToDateTime(n.date), QTime(0, 0)))
        .bind(QStringLiteral("Dr"), n.driver.trimmed())
        .bind(QStringLiteral("CN"), n.carName.trimmed())
        .bind(QStringLiteral("Nu"), n.carNu.trimmed())
        .bind(QStringLiteral("No"), n.note.trimmed())
        .bind(QStringLiteral("B"), n.baskool.trimmed())
        .bind(QStringLiteral("E1"), n.driverTel.trimmed())
        .bind(QStringLiteral("E2"), n.waybill.trimmed())
        .bind(QStringLiteral("E3"), n.other.trimmed())
        .exec();
}

void DeleteDispatchNote(db::Connection& c, const DispatchKey& k, qint64 autoId)
{
    // The full key stands beside the AutoID, so an id that belongs to another line or another copy
    // deletes nothing.
    Query q(c, QStringLiteral("DELETE FROM TmpGhabzErsal") + QLatin1String(kDispatchWhere) +
                   QStringLiteral(" AND AutoID = :Id"));
    for (const auto& [n, v] : dispatchBinds(k))
        q.bind(n, v);
    q.bind(QStringLiteral("Id"), qlonglong(autoId)).exec();
}

QList<SaleRow> Rep_Forosh(db::Connection& c, const QString& party, const QString& K_Code, int limit)
{
    // The latest sales of the goods, by falling invoice number. The limit counts lines and not
    // invoices: an invoice with the goods on two lines takes two of the places. An empty party
    // means sales to all parties.
    Query q(c, QStringLiteral("SELECT H.NuFO, H.FO_Date, H.Debit_AccCode, D.K_Code, D.A_Code, "
                              "D.K_Qty1, D.Price_FO, D.Sum_Takhfif FROM D_FO D JOIN H_FO H ON "
                              "H.NuFO = D.NuFO WHERE D.K_Code = :K AND COALESCE(D.K_Kind, 'F') = "
                              "'F'%1 ORDER BY H.NuFO DESC, D.RowId DESC LIMIT :N")
                   .arg(party.isEmpty() ? QString() : QStringLiteral(" AND H.Debit_AccCode = :P")));
    q.bind(QStringLiteral("K"), K_Code).bind(QStringLiteral("N"), limit);
    // Bound under the same condition that puts :P into the text.
    if (!party.isEmpty())
        q.bind(QStringLiteral("P"), party);
    q.exec();
    QList<SaleRow> out;
    while (q.next()) {
        SaleRow r;
        r.number = q.at(0).toInt();
        r.date = q.at(1).toDateTime();
        r.party = q.at(2).toString().trimmed();
        r.K_Code = q.at(3).toString().trimmed();
        r.A_Code = q.at(4).toString().trimmed();
        r.qty = q.at(5).toQuantity();
        r.price = q.at(6).toCurrency();
        r.takhfif = q.at(7).toCurrency();
        out << r;
    }
    return out;
}

QString FindBedehOnHesab(const QString& account)
{
    return account.trimmed();
}

QString FindBestanOnHesab(const QString& account)
{
    return account.trimmed();
}

qint64 WriteStoredBill(db::Connection& c, Type_EBill k, const StoredBill& b)
{
    const BillKindInfo& i = BillKind(k);
    // The header totals are computed from the lines, not taken from the caller. Two units at 1500
    // with a discount of 100, tax 50 and duty 20 add 3000 to sum, 100 to takhfif and 70 to tax.
    // The sum is before discount, and tax and duty share one total.
    Currency sum, takhfif, tax;
    for (const StoredBillLine& l : b.lines) {
        sum += TruncatedLineValue(l.qty, l.price);
        takhfif += l.takhfif;
        tax += l.tax + l.duty;
    }
    // The warehouse document: goods leave on a sale and a purchase return.
    database::GhabzHeader g;
    g.type = i.goodsLeave ? database::GhabzType::Issue : database::GhabzType::Receipt;
    // The stored kind is the enum value plus 3, so an enumerator of value 1 is written as 4.
    // Renumbering Type_EBill would change the meaning of warehouse documents already stored.
    g.kind = 3 + int(k);
    g.date = b.date;
    g.partyAcc = b.party;
    g.note = i.word + QLatin1Char(' ') + QString::number(b.number);
    g.krKind = name(i.stockDocKind);
    g.docKind = name(i.stockDocKind);
    g.docNu = b.number;
    QList<database::GhabzLine> gl;
    QList<database::StockMovement> moves;
    for (const StoredBillLine& l : b.lines) {
        database::GhabzLine x;
        x.A_Code = l.A_Code;
        x.K_Code = l.K_Code;
        x.qty = l.qty;
        x.qty2 = l.qty2;
        x.price = l.price;
        gl << x;
        // One movement per line, with one side filled: out when the goods leave, in when they
        // arrive. The other side keeps its initial value.
        database::StockMovement m;
        m.A_Code = l.A_Code;
        m.K_Code = l.K_Code;
        m.kind = name(i.stockDocKind);
        (i.goodsLeave ? m.out : m.in) = l.qty;
        m.price = l.price;
        m.accCode = b.party;
        m.docKind = name(i.stockDocKind);
        m.docNu = b.number;
        moves << m;
    }
    // The warehouse document is written before the invoice because the header stores its number.
    // WriteGhabz returns the header it wrote, and g.number is bound from that result below. No
    // transaction is opened in this function, so a caller that wants all the writes or none has to
    // hold one around the call.
    g = database::WriteGhabz(c, g, gl);
    database::PostStockMovements(c, b.date, moves);
    // RETURNING makes the insert yield a row, so first() both runs it and brings back the new id.
    // The id column has its own name in each kind, hence the macro.
    Query h(c, QStringLiteral("INSERT INTO &H (&N, &D, &Desc, &G, &P, SumPrice, SumTakhfif, "
                              "UnTakhfif, Tot_Ka, Tot_Af, Sum_Tax, Note) VALUES (:N, :D, :Desc, "
                              ":G, :P, :S, :T, :U, :Ka, :Af, :Tax, :Note) RETURNING &I"));
    h.macro(QStringLiteral("H"), db::SqlFragment::identifier(name(i.header)))
        .macro(QStringLiteral("N"), db::SqlFragment::identifier(name(i.number)))
        .macro(QStringLiteral("D"), db::SqlFragment::identifier(name(i.date)))
        .macro(QStringLiteral("Desc"), db::SqlFragment::identifier(name(i.desc)))
        .macro(QStringLiteral("G"), db::SqlFragment::identifier(name(i.ghabzNumber)))
        .macro(QStringLiteral("P"), db::SqlFragment::identifier(name(i.party)))
        .macro(QStringLiteral("I"), db::SqlFragment::identifier(name(i.id)))
        .bind(QStringLiteral("N"), b.number)
        .bind(QStringLiteral("D"), b.date)
        .bind(QStringLiteral("Desc"), textOrNull(b.desc))
        .bind(QStringLiteral("G"), g.number)
        .bind(QStringLiteral("P"), b.party)
        .bind(QStringLiteral("S"), sum)
        .bind(QStringLiteral("T"), takhfif)
        .bind(QStringLiteral("U"), b.unTakhfif)
        .bind(QStringLiteral("Ka"), b.totKa)
        .bind(QStringLiteral("Af"), b.totAf)
        .bind(QStringLiteral("Tax"), tax)
        .bind(QStringLiteral("Note"), textOrNull(b.note));
    // 0 tells the caller that no header row came back; the lines are then not written.
    if (!h.first())
        return 0;
    const qint64 id = h.at(0).toInt64();
    h.close();
    // One statement serves all the lines: the names are set once and the values are bound again
    // for each line. :K appears twice, for the goods code and for the lookup of CtrMojodi, and one
    // bind fills both. K_Kind is fixed to 'F', the kind that the readers above look for.
    Query d(c, QStringLiteral("INSERT INTO &L (&N, A_Code, K_Code, K_Kind, K_Qty1, K_Qty2, &P, &S, "
                              "Sum_Takhfif, Tax, Duty, K_Desc, Ctrl_Flag) VALUES (:N, :A, :K, 'F', "
                              ":Q1, :Q2, :P, :S, :T, :Tax, :Duty, :Desc, COALESCE((SELECT "
                              "CtrMojodi FROM KalaId WHERE K_Code = :K), 0))"));
    d.macro(QStringLiteral("L"), db::SqlFragment::identifier(name(i.lines)))
        .macro(QStringLiteral("N"), db::SqlFragment::identifier(name(i.number)))
        .macro(QStringLiteral("P"), db::SqlFragment::identifier(name(i.price)))
        .macro(QStringLiteral("S"), db::SqlFragment::identifier(name(i.lineSum)));
    // The line sum stored here is quantity by price less discount, without tax and duty: 2900 for
    // the 3000 line with a discount of 100. The sumPrice that readLine computes for the same line
    // also adds tax and duty, 70 in that example, and comes to 2970.
    for (const StoredBillLine& l : b.lines) {
        d.bind(QStringLiteral("N"), b.number)
            .bind(QStringLiteral("A"), l.A_Code)
            .bind(QStringLiteral("K"), l.K_Code)
            .bind(QStringLiteral("Q1"), l.qty)
            .bind(QStringLiteral("Q2"), l.qty2)
            .bind(QStringLiteral("P"), l.price)
            .bind(QStringLiteral("S"), TruncatedLineValue(l.qty, l.price) - l.takhfif)
            .bind(QStringLiteral("T"), l.takhfif)
            .bind(QStringLiteral("Tax"), l.tax)
            .bind(QStringLiteral("Duty"), l.duty)
            .bind(QStringLiteral("Desc"), textOrNull(l.desc))
            .exec();
    }
    return id;
}

} // namespace tavrik::documents
