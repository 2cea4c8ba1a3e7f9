#pragma once

// The customer of a counter invoice, without a window: the party (a person or an account),
// what the customer panel shows, loading a person, the party picker's answer under the tax
// reporting rules, the customer card, the station's defaults, the repricing of the lines for
// a new customer, and the quick creation of a person with its phone-book entry and the users'
// visibility lists. The sale window holds one InvoiceCustomer and shows its panel.

#include "app/TarafHesab.h"
#include "platform/db/Connection.h"
#include "retail/LineEdit.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrik::retail {

// The kind of the party of a counter invoice.
enum CT_Type
{
    Ct_GuyCode,
    Ct_AccCode,
    Ct_NonSelected,
    Ct_PersonnelCode,
    CT_Sahamdar // a shareholder (the sales return's party behind an account)
};

struct InvoiceParty
{
    CT_Type CodeTarafHesabType = Ct_NonSelected;
    QString GuyCodeTarafHesab;
    QString BedehCodeTarafHesab;
    QString BestanCodeTarafHesab;
    QString GuyEtebar; // the person's credit limit as text
    int GroupId = 0;
    // The name shown when the person was loaded; a typed name that differs is a buyer's name.
    QString BeforeChangeG_Name;

    void reset()
    {
        CodeTarafHesabType = Ct_NonSelected;
        GuyCodeTarafHesab.clear();
        BedehCodeTarafHesab.clear();
        BestanCodeTarafHesab.clear();
    }
    bool isPerson() const { return CodeTarafHesabType == Ct_GuyCode; }
};

// The boxes of the customer panel.
struct CustomerPanel
{
    QString Name, Mobile, Tel, NationalCode, Address, Credit, Points, CardBalance;
    // The panel editing switch: on, the anonymous buyer's data can be typed.
    bool editing = false;
};

struct InvoiceCustomer
{
    InvoiceParty party;
    CustomerPanel panel;
};

// The person's account code (as the SQL function Guy_AccCode answers it); when it has none the
// account message is shown and the answer is empty.
QString GetGuyAccCode(db::Connection& c, const QString& guyCode);

// Makes the person the customer. Nothing happens (false, no message) for an unknown person or,
// with tax reporting on, a person of tax kind 5 or of a trade kind other than 8.
bool LoadInvoiceCustomer(db::Connection& c, const QString& guyCode, bool taxSystemActive,
                         InvoiceCustomer& cust);

// The default customer of a new working invoice: the station's default customer with the
// panel editing switch on, else none with it off.
void DefaultInvoiceCustomer(db::Connection& c, const QString& cashDefaultGuyCode,
                            bool taxSystemActive, InvoiceCustomer& cust);

// The selection of the account-party picker.
using TSelectedTH = app::TTarafHesabValue;

enum class PartyChoice
{
    Chosen,    // a person or an account is the party now
    Nothing,   // nothing was selected: the party is reset
    TaxRefused // tax reporting refused the person: the party is reset
};
// The picker's answer made the party (the panel's address, phone, mobile, national code and
// credit are cleared first). Shows the refusals' messages.
PartyChoice ApplyPartySelection(db::Connection& c, const TSelectedTH& th, bool taxSystemActive,
                                const QString& cashDefaultGuyCode, InvoiceCustomer& cust);

// The persons the picker lists: persons with an account under `heading` (every person when it
// is empty), whose code or name holds `search`, at most `limit`, by code.
QList<TSelectedTH> PickablePersons(db::Connection& c, const QString& heading, const QString& search,
                                   int limit = 200);

enum class CardResult
{
    Loaded,
    NoOwner,
    Cancelled,
    Deactivated
};
// The customer by the card's id; on a refusal (message shown) the party is unchanged.
CardResult ApplyCustomerCard(db::Connection& c, const QString& cardId, InvoiceCustomer& cust);

// This computer's cash station: the active cash code and name, the default customer and the
// default warehouse. False, changing nothing, when the host has no station row.
bool ReloadCashStationDefaults(db::Connection& c, const QString& hostName);

// Sets the prices of every line for the customer and runs the full line update on each (rule
// discount, tax and duty, line sums); the caller recomputes the header totals. Answers the
// number of lines written.
int RepriceLinesForCustomer(LineContext& ctx, const QString& customerCode, int groupId,
                            const QString& priceField);

// ---- Quick creation of a person ----

struct DraftGuy
{
    QString name, nationalCode, tel, mobile, postalCode, address, mail, web;
    bool clubMember = false;
};

// Asks the central office for a new person; the centre's code, or nullopt when it cannot be
// reached or refuses.
using CentreCreateGuy = std::function<std::optional<QString>(const DraftGuy&)>;
// The branch's way: registers the person at the centre through a synchronisation engine on
// `c` (name, telephone, address, mobile, mail, postal and national code); the centre's code.
CentreCreateGuy CentreCreateGuyOn(db::Connection& c);

// Makes the person: on a branch installation the code comes from `centre`; otherwise New_Guy
// takes the next free code in the same transaction that writes the person. Every message is
// shown. Then the phone-book entry and the visibility lists. The new person's code, empty when
// nothing was made.
QString CreateDraftGuy(db::Connection& c, const DraftGuy& g, bool branch,
                       const CentreCreateGuy& centre);

// A phone-book entry unless the mobile is in the phone book already; a database error is
// logged and shown.
void AddPhoneBookEntry(db::Connection& c, const QString& code, const QString& name,
                       const QString& site, const QString& mail, const QString& mobile,
                       const QString& homeAddress, const QString& fax, const QString& tel);

// Adds the code to the person visibility list of every user (an empty user code) or of one.
void AddGuyToUserVisibility(db::Connection& c, const QString& code, const QString& userCode);

// The message of a New_Guy answer; empty for none.
QString NewGuyMessage(int returnValue);
// The message of a database error of New_Guy, by the key it names.
QString NewGuyErrorMessage(const QString& serverMessage);

namespace CustomerTexts {
inline const QString NoAccount = QStringLiteral(
    "براي شخص يا شرکت انتخاب شده کد حسابداري متناسب ايجاد نشده است. لطفاً شخص ديگري را انتخاب "
    "نماييد.");
inline const QString NothingSelected =
    QStringLiteral("لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد نماييد");
inline const QString TaxKindUnset =
    QStringLiteral("به دلیل ارسال فاکتور به سامانه مودیان ، نوع شخص مالیاتی باید تعیین گردد");
inline const QString TaxNotConsumer = QStringLiteral(
    "به دلیل ارسال فاکتور به سامانه مودیان ، امکان انتخاب شخص غیر از مصرف کننده وجود ندارد");
inline const QString CardNoOwner = QStringLiteral("کارت مورد نظر به هيچ شخصي انتساب داده نشده است");
inline const QString CardCancelled = QStringLiteral("کارت انتخاب شده . ابطال شده است.");
inline const QString CardDeactivated = QStringLiteral("کارت انتخاب شده ، غير فعال شده است.");
inline const QString CentreFailed =
    QStringLiteral("خطا در ایجاد شخص جدید در مرکز\r\nلطفاً پس از گذشت چند دقیقه مجدداً تلاش نمایید");
inline const QString Created = QStringLiteral("شخص يا شرکت مورد نظر به درستي ايجاد شد");
inline const QString InsertFailed = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
} // namespace CustomerTexts

} // namespace tavrik::retail
