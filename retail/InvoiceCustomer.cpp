/*
 * Settles who a counter invoice is sold to, and fills the party and the panel with that customer's
 * data. A person found by code, by the picker or by a card ends up in the InvoiceCustomer the
 * caller passes in, with account codes looked up through GetGuyAccCode. Repricing does not read
 * that object: it takes the customer code and group as arguments, so the customer has to be
 * settled before it runs. A new person goes through New_Guy first and then into the phone book and
 * the visibility lists, which both need the final code. The station defaults go to the
 * application's globals instead.
 */
#include "retail/InvoiceCustomer.h"

#include "platform/db/FieldCheck.h"

#include "persons/GuyRecord.h"

#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/SaleRules.h"
#include "common/Dialogs.h"
#include "database/procedures/persons_procs.h"
#include "exchange/branch/BranchSyncData.h"
#include "persons/GuyRecord.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::textOrNull;
using db::Value;

namespace {

// The form name under which database errors are logged here.
const QString kForm = QStringLiteral("FRetail");

} // namespace

// An empty answer does not stop the callers here: after the message they store it as the party's
// account code and go on.
QString GetGuyAccCode(db::Connection& c, const QString& guyCode)
{
    // What the SQL function Guy_AccCode(code, NULL) answers, read directly.
    const QString account = database::GuyAccountCode(c, guyCode);
    if (account.isEmpty())
        ShowInfoMessage(CustomerTexts::NoAccount);
    return account;
}

// Both refusals return before the first write to cust, so the earlier customer stays as it was.
bool LoadInvoiceCustomer(db::Connection& c, const QString& guyCode, bool taxSystemActive,
                         InvoiceCustomer& cust)
{
    Query q(c, QStringLiteral("SELECT Guy_Code, Print_Title, G_Name, G_Credit, Mobile, G_Group, "
                              "Tel, LoyaltyScore, National_Code, Tax_GKind, Tax_Skind FROM Guys "
                              "WHERE Guy_Code = :G"));
    q.bind(QStringLiteral("G"), guyCode);
    if (!q.first())
        return false;
    // With tax reporting on, tax kind 1 with trade kind 8 passes; tax kind 5 with trade kind 8
    // fails, and so does tax kind 1 with a null trade kind.
    if (taxSystemActive &&
        (q[u"Tax_GKind"].toInt() == 5 || q[u"Tax_Skind"].isNull() || q[u"Tax_Skind"].toInt() != 8))
        return false;
    InvoiceParty& p = cust.party;
    CustomerPanel& panel = cust.panel;
    const QString code = q[u"Guy_Code"].toString();
    const QString title = q[u"Print_Title"].toString();
    // A print title of nothing but spaces counts as none, and G_Name is used.
    const QString name = title.trimmed().isEmpty() ? q[u"G_Name"].toString() : title;
    const QString credit =
        q[u"G_Credit"].isNull() ? QStringLiteral("0") : q[u"G_Credit"].toString();
    const int group = q[u"G_Group"].isNull() ? 0 : q[u"G_Group"].toInt();
    const QString points = q[u"LoyaltyScore"].toCurrency().toString();
    panel.Mobile = q[u"Mobile"].toString();
    panel.Tel = q[u"Tel"].toString();
    panel.NationalCode = q[u"National_Code"].toString();
    // The row's values are copied out before this point, because the row is gone once the query is
    // closed and GetGuyAccCode then goes back to the database on the same connection.
    q.close();
    p.CodeTarafHesabType = Ct_GuyCode;
    p.GuyCodeTarafHesab = code;
    // One account serves both sides here, unlike a picked person, whose first account comes from
    // the picker.
    p.BedehCodeTarafHesab = p.BestanCodeTarafHesab = GetGuyAccCode(c, code);
    panel.Name = p.BeforeChangeG_Name = name;
    p.GuyEtebar = panel.Credit = credit;
    p.GroupId = group;
    panel.Points = points;
    panel.editing = false;
    return true;
}

void DefaultInvoiceCustomer(db::Connection& c, const QString& cashDefaultGuyCode,
                            bool taxSystemActive, InvoiceCustomer& cust)
{
    // Reset first, so that a default customer who is unknown or refused leaves no party from the
    // previous invoice.
    cust.party.reset();
    if (!cashDefaultGuyCode.isEmpty()) {
        LoadInvoiceCustomer(c, cashDefaultGuyCode, taxSystemActive, cust);
        // This has to follow the load, which ends by turning the switch off. It goes on whether or
        // not the load succeeded.
        cust.panel.editing = true;
    } else {
        cust.panel.editing = false;
    }
}

// TH_SelectedKind decides the path: 1 is a person, 2 an account, and any other value means nothing
// was selected. The tax rules are checked for persons only.
PartyChoice ApplyPartySelection(db::Connection& c, const TSelectedTH& th, bool taxSystemActive,
                                const QString& cashDefaultGuyCode, InvoiceCustomer& cust)
{
    CustomerPanel& panel = cust.panel;
    InvoiceParty& p = cust.party;
    // Cleared before the switch, because neither a refusal nor the account branch fills these
    // boxes, and they would otherwise go on showing the previous person's details.
    panel.Address.clear();
    panel.Tel.clear();
    panel.Mobile.clear();
    panel.NationalCode.clear();
    panel.Credit.clear();
    switch (th.TH_SelectedKind) {
    case 1: {
        // Tax kind 0 is tested before the next check so that it gets its own message. For example,
        // tax kind 0 with trade kind 3 reports the unset kind, while tax kind 1 with trade kind 3
        // reports a person who is not a consumer.
        if (taxSystemActive && th.TH_Tax_GKind == 0) {
            ShowInfoMessage(CustomerTexts::TaxKindUnset);
            p.reset();
            return PartyChoice::TaxRefused;
        }
        if (taxSystemActive && (th.TH_Tax_GKind == 5 || th.TH_Tax_SKind != 8)) {
            ShowInfoMessage(CustomerTexts::TaxNotConsumer);
            p.reset();
            return PartyChoice::TaxRefused;
        }
        // Typing over the panel is allowed only when the picked person is the station's default
        // customer.
        panel.editing = th.TH_Code == cashDefaultGuyCode;
        p.CodeTarafHesabType = Ct_GuyCode;
        p.GuyCodeTarafHesab = th.TH_Code;
        // This account is the one the picker listed, while the next line takes the one
        // GetGuyAccCode finds; the two can differ when a person has several accounts.
        p.BedehCodeTarafHesab = th.TH_Dem_AccCode;
        p.BestanCodeTarafHesab = GetGuyAccCode(c, th.TH_Code);
        p.GuyEtebar = panel.Credit = th.TH_Credit;
        // The customer is named as the invoice prints it when the person has a print title.
        panel.Name = p.BeforeChangeG_Name =
            th.TH_PrintTiltel.trimmed().isEmpty() ? th.TH_Name : th.TH_PrintTiltel;
        p.GroupId = th.TH_Group;
        panel.Points = th.TH_LoyaltyScore;
        panel.Address = th.TH_Addr;
        panel.Mobile = th.TH_Mobile;
        panel.Tel = th.TH_Tell;
        panel.NationalCode = th.TH_NationalCode;
        return PartyChoice::Chosen;
    }
    case 2:
        panel.editing = false;
        p.CodeTarafHesabType = Ct_AccCode;
        // An account has no person behind it, so a person code left from an earlier choice must
        // go.
        p.GuyCodeTarafHesab.clear();
        p.BedehCodeTarafHesab = p.BestanCodeTarafHesab = th.TH_Dem_AccCode;
        panel.Name = th.TH_Name;
        return PartyChoice::Chosen;
    default:
        ShowInfoMessage(CustomerTexts::NothingSelected);
        p.reset();
        return PartyChoice::Nothing;
    }
}

// Builds picker answers of kind 1, ready to be passed to ApplyPartySelection. The join leaves out
// persons without an account, and the grouping gives one row to a person with several. The heading
// is matched as a prefix: "103" binds N as 3 and finds account "1030001". A search must equal the
// whole code, but may stand anywhere in the name.
QList<TSelectedTH> PickablePersons(db::Connection& c, const QString& heading, const QString& search,
                                   int limit)
{
    // The account shown for a person is its account under the heading (its lowest one).
    Query q(c,
            QStringLiteral(
                "SELECT g.Guy_Code, g.G_Name, g.Print_Title, g.G_Credit, g.G_Group, "
                "g.LoyaltyScore, g.Addr, g.Mobile, g.Tel, g.National_Code, g.Tax_GKind, "
                "g.Tax_Skind, MIN(a.Acc_Code) AS Acc_Code FROM Guys g JOIN Guys_Acc a ON "
                "a.G_Code = g.Guy_Code WHERE (COALESCE(:H, '') = '' OR SUBSTR(a.Acc_Code, 1, :N) "
                "= :H) AND (COALESCE(:S, '') = '' OR g.Guy_Code = :S OR g.G_Name LIKE :P) "
                "GROUP BY g.Guy_Code, "
                "g.G_Name, g.Print_Title, g.G_Credit, g.G_Group, g.LoyaltyScore, g.Addr, "
                "g.Mobile, g.Tel, g.National_Code, g.Tax_GKind, g.Tax_Skind ORDER BY "
                "g.Guy_Code LIMIT :Lim"));
    QString like = search.trimmed().left(60);
    // The LIKE wildcards become spaces, so a typed "%" cannot match everything: "a_b" searches
    // names for "a b". The code comparison still uses the text as typed.
    like.replace(u'%', u' ').replace(u'_', u' ');
    // The limit is held between 1 and 1000, so 0 lists one person and 5000 lists a thousand.
    q.bind(QStringLiteral("H"), heading)
        .bind(QStringLiteral("N"), int(heading.size()))
        .bind(QStringLiteral("S"), search.trimmed().left(60))
        .bind(QStringLiteral("P"), QString(u'%' + like + u'%'))
        .bind(QStringLiteral("Lim"), qBound(1, limit, 1000));
    q.exec();
    QList<TSelectedTH> list;
    while (q.next()) {
        TSelectedTH th;
        th.TH_SelectedKind = 1;
        th.TH_Code = q[u"Guy_Code"].toString();
        const QString title = q[u"Print_Title"].toString();
        th.TH_Name = title.trimmed().isEmpty() ? q[u"G_Name"].toString() : title;
        th.TH_Dem_AccCode = q[u"Acc_Code"].toString();
        th.TH_Credit = q[u"G_Credit"].isNull() ? QStringLiteral("0") : q[u"G_Credit"].toString();
        th.TH_Group = q[u"G_Group"].isNull() ? 0 : q[u"G_Group"].toInt();
        th.TH_LoyaltyScore = q[u"LoyaltyScore"].toCurrency().toString();
        th.TH_Addr = q[u"Addr"].toString();
        th.TH_Mobile = q[u"Mobile"].toString();
        th.TH_Tell = q[u"Tel"].toString();
        th.TH_NationalCode = q[u"National_Code"].toString();
        th.TH_Tax_GKind = q[u"Tax_GKind"].toInt();
        // A null trade kind becomes 0, which ApplyPartySelection refuses under tax reporting
        // because it is not 8.
        th.TH_Tax_SKind = q[u"Tax_Skind"].isNull() ? 0 : q[u"Tax_Skind"].toInt();
        list.append(th);
    }
    return list;
}

// Nothing is written to cust until the owner and the status have been checked.
CardResult ApplyCustomerCard(db::Connection& c, const QString& cardId, InvoiceCustomer& cust)
{
    // The join to Guys_Acc makes a card whose owner has no account answer NoOwner, like a card
    // without an owner. It can also repeat the owner once per account, and only the first row is
    // read.
    Query q(c, QStringLiteral("SELECT k.GuyCode, k.LastStatus, k.LastValue, g.G_Credit, g.G_Name, "
                              "g.G_Group, g.LoyaltyScore FROM Guys g JOIN GCard k ON g.Guy_Code = "
                              "k.GuyCode JOIN Guys_Acc a ON g.Guy_Code = a.G_Code WHERE k.CardSn "
                              "= :S ORDER BY g.Guy_Code"));
    q.bind(QStringLiteral("S"), cardId);
    if (!q.first()) {
        ShowInfoMessage(CustomerTexts::CardNoOwner);
        return CardResult::NoOwner;
    }
    const QString status = q[u"LastStatus"].toString();
    // Only "B" and "D" refuse the card; any other status goes on to load the customer.
    if (status == u"B") {
        ShowInfoMessage(CustomerTexts::CardCancelled);
        return CardResult::Cancelled;
    }
    if (status == u"D") {
        ShowInfoMessage(CustomerTexts::CardDeactivated);
        return CardResult::Deactivated;
    }
    const QString code = q[u"GuyCode"].toString();
    const QString credit =
        q[u"G_Credit"].isNull() ? QStringLiteral("0") : q[u"G_Credit"].toString();
    const QString name = q[u"G_Name"].toString();
    const int group = q[u"G_Group"].isNull() ? 0 : q[u"G_Group"].toInt();
    const QString balance = q[u"LastValue"].toCurrency().toString();
    const QString points = q[u"LoyaltyScore"].toCurrency().toString();
    q.close();
    InvoiceParty& p = cust.party;
    p.CodeTarafHesabType = Ct_GuyCode;
    p.GuyCodeTarafHesab = code;
    p.GuyEtebar = credit;
    cust.panel.Name = name;
    p.GroupId = group;
    p.BedehCodeTarafHesab = p.BestanCodeTarafHesab = GetGuyAccCode(c, code);
    // The balance comes from the card's own row, while credit and points belong to the person.
    cust.panel.CardBalance = balance;
    cust.panel.Points = points;
    return CardResult::Loaded;
}

bool ReloadCashStationDefaults(db::Connection& c, const QString& hostName)
{
    // When several stations carry the same host name, the one with the lowest Ch_Id is taken.
    Query q(c, QStringLiteral("SELECT Ch_Code, Ch_Name, Defult_G_Code, Defult_A_Code FROM Cash "
                              "WHERE Ch_PcName = :H ORDER BY Ch_Id"));
    q.bind(QStringLiteral("H"), hostName);
    // A host without a station row keeps what the login found: an open sale window does not
    // lose its station and warehouse halfway.
    if (!q.first())
        return false;
    app::ActiveCashCode = q[u"Ch_Code"].toString();
    app::ActiveCashName = q[u"Ch_Name"].toString();
    // Each default is held in two globals, which are written together so that they agree whichever
    // one is read.
    app::CashDefaultGuyCode = app::Opt.Def_G_Code = q[u"Defult_G_Code"].toString();
    app::CashDefaultAnbarCode = app::Opt.Def_A_Code = q[u"Defult_A_Code"].toString();
    return true;
}

// Works in two passes: one call prices all the lines together, then each line is written back with
// its new price.
int RepriceLinesForCustomer(LineContext& ctx, const QString& customerCode, int groupId,
                            const QString& priceField)
{
    // A copy of the list, so the loop below keeps its own rows while UpdateTempLine writes to the
    // store.
    const QList<InvoiceLine> lines = ctx.store->lines(ctx.id);
    if (lines.isEmpty())
        return 0;
    QList<app::TLinePrice> prices;
    prices.reserve(lines.size());
    // Entry i belongs to line i and is read back by that index, so SetQueryLinePrices must keep
    // the order and length of the list. The current price goes in as the starting value.
    for (const InvoiceLine& l : lines)
        prices.append({l.K_Code, l.Price});
    app::SetQueryLinePrices(ctx.store->serverConnection(), prices, customerCode, priceField,
                            groupId);
    int written = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const InvoiceLine& l = lines[i];
        // Only the price is new; warehouse, texts, quantities and discount are carried over from
        // the line, since the update takes a full set of values.
        LineValues v;
        v.A_Code = l.A_Code;
        v.K_Name1 = l.K_Name1;
        v.K_Desc = l.K_Desc;
        v.K_Qty1 = l.K_Qty1;
        v.K_Qty2 = l.K_Qty2;
        v.Price = prices[i].Price;
        v.Takhfif = l.Takhfif;
        // A line whose update is refused is not counted and does not stop the others, so an answer
        // below the number of lines means some were not written.
        if (UpdateTempLine(ctx, l.K_Code, true, v, l.RowID))
            ++written;
    }
    return written;
}

// ---- Quick creation of a person ----

// The persons' own texts: one implementation for the counter and the persons windows.
QString NewGuyMessage(int rv)
{
    return persons::NewGuyMessage(rv);
}

QString NewGuyErrorMessage(const QString& serverMessage)
{
    return persons::NewGuyErrorMessage(serverMessage);
}

// Returns without a message when the mobile is already known, whichever person or name that entry
// has.
void AddPhoneBookEntry(db::Connection& c, const QString& code, const QString& name,
                       const QString& site, const QString& mail, const QString& mobile,
                       const QString& homeAddress, const QString& fax, const QString& tel)
{
    Query known(c, QStringLiteral("SELECT 1 FROM Telephone WHERE Mobile = :M AND RowId IS NOT "
                                  "NULL"));
    known.bind(QStringLiteral("M"), mobile);
    if (known.first())
        return;
    known.close();
    StoredProc sp(c, QStringLiteral("New_Tele;1"));
    sp.param(QStringLiteral("Guys_Code")) = textOrNull(code);
    sp.param(QStringLiteral("Name")) = textOrNull(name);
    sp.param(QStringLiteral("Tel_1")) = textOrNull(tel);
    sp.param(QStringLiteral("Fax")) = textOrNull(fax);
    sp.param(QStringLiteral("Home_Add")) = textOrNull(homeAddress);
    sp.param(QStringLiteral("Mail")) = textOrNull(mail);
    sp.param(QStringLiteral("Site")) = textOrNull(site);
    sp.param(QStringLiteral("Mobile")) = textOrNull(mobile);
    // The error ends here, so CreateDraftGuy, which calls this after the person has been made, can
    // still return the new code.
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(kForm, e.message());
        ShowInfoMessage(CustomerTexts::InsertFailed);
    }
}

void AddGuyToUserVisibility(db::Connection& c, const QString& code, const QString& userCode)
{
    persons::AddGuyToUsersVisibility(c, code, userCode);
}

// The returned function holds a reference to the connection, so it must not be called after the
// connection is gone.
CentreCreateGuy CentreCreateGuyOn(db::Connection& c)
{
    return [&c](const DraftGuy& g) -> std::optional<QString> {
        // A new engine is made for each call, so no engine state passes from one person to the
        // next.
        exchange::branch::TBranchSyncData engine(c, app::Installation.IsBranch);
        QString code;
        if (!engine.CreateNewGuyInCenter(g.name.trimmed(), g.tel.trimmed(), g.address.trimmed(),
                                         g.mobile.trimmed(), QString(), g.mail.trimmed(), QString(),
                                         QString(), g.postalCode.trimmed(),
                                         g.nationalCode.trimmed(), QString(), code))
            return std::nullopt;
        return code;
    };
}

// Runs in a fixed order: the centre's code on a branch, then New_Guy, then the phone book and
// visibility lists. A failure in the first two returns an empty code before the later steps run.
QString CreateDraftGuy(db::Connection& c, const DraftGuy& g, bool branch,
                       const CentreCreateGuy& centre)
{
    const QString name = g.name.trimmed(), address = g.address.trimmed(), tel = g.tel.trimmed(),
                  mobile = g.mobile.trimmed(), mail = g.mail.trimmed(),
                  nationalCode = g.nationalCode.trimmed(), postal = g.postalCode.trimmed(),
                  web = g.web.trimmed();
    QString code;
    if (branch) {
        // An empty function counts as a centre that cannot be reached.
        const std::optional<QString> fromCentre = centre ? centre(g) : std::nullopt;
        if (!fromCentre) {
            ShowInfoMessage(CustomerTexts::CentreFailed);
            return {};
        }
        code = fromCentre->trimmed();
        // Without this stop a blank code from the centre would reach New_Guy as no code, and the
        // branch would give the person a number of its own.
        if (code.isEmpty())
            return {};
    }
    StoredProc sp(c, QStringLiteral("New_Guy;1"));
    // Without a code the procedure takes the next free one in its own transaction.
    sp.param(QStringLiteral("G_Code")) = textOrNull(code);
    sp.param(QStringLiteral("G_Name")) = name;
    sp.param(QStringLiteral("G_Kind")) = 0;
    sp.param(QStringLiteral("G_Credit")) = Currency();
    sp.param(QStringLiteral("BYPrice")) = Currency();
    sp.param(QStringLiteral("BYKind")) = false;
    sp.param(QStringLiteral("Addr")) = textOrNull(address);
    sp.param(QStringLiteral("Tel")) = textOrNull(tel);
    sp.param(QStringLiteral("Mail")) = textOrNull(mail);
    sp.param(QStringLiteral("Postal_Code")) = textOrNull(postal);
    sp.param(QStringLiteral("National_Code")) = textOrNull(nationalCode);
    sp.param(QStringLiteral("mobile")) = textOrNull(mobile);
    sp.param(QStringLiteral("Web")) = textOrNull(web);
    // Tax kind 1 and trade kind 8 pass the checks of LoadInvoiceCustomer and ApplyPartySelection,
    // so the new person can be chosen while tax reporting is on.
    sp.param(QStringLiteral("Tax_GKind")) = 1;
    sp.param(QStringLiteral("Tax_Skind")) = 8;
    // A member's club code is the person's own code, which New_Guy may be the one to choose.
    sp.param(QStringLiteral("G_RFIDCode")) = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("G_RFIDFromCode")) = g.clubMember;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(kForm, e.message());
        ShowInfoMessage(NewGuyErrorMessage(e.message()));
        return {};
    }
    const int rv = sp.returnValue();
    // A refused field brings its own text in an output parameter; the other answers are turned
    // into text by NewGuyMessage.
    const QString message = rv == db::FieldRefusedAnswer
                                ? sp.param(QLatin1String(db::FieldRefusalParam)).asString()
                                : NewGuyMessage(rv);
    if (!message.isEmpty())
        ShowInfoMessage(message);
    // Only 1 means the person was made, whether or not a message was shown.
    if (rv != 1)
        return {};
    // Read back from the procedure, because it chose the code itself when none was passed.
    code = sp.param(QStringLiteral("G_Code")).asString();
    // The argument order differs from DraftGuy's: site and mail come before the mobile, and the
    // empty text is the fax, which a draft does not have.
    AddPhoneBookEntry(c, code, name, web, mail, mobile, address, QString(), tel);
    // The empty user code adds the person to the list of every user.
    AddGuyToUserVisibility(c, code, QString());
    return code;
}

} // namespace tavrik::retail
