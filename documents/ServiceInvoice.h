#pragma once

// Service invoices: the rules of the service invoice editor and its line dialog, and the
// reads and writes it makes on the issued invoice (H_FS, D_FS) and on its working copy
// (TmpH_FS, TmpD_FS). The server procedures are in database/procedures/service_invoice*.cpp.

#include "app/Access.h"
#include "app/SaleRules.h"
#include "common/Money.h"
#include "documents/DocumentStore.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrik::documents {

// The editor's kind as openers set it (TFDM1.Ed_Bill_S_Kind).
enum class EditBillSKind
{
    EBS_FO = 0, // a sale of services
    EBS_KH = 1, // a purchase of services
};
// The kind as the shared service dialogs read it (TFDM1.Selected_FS_Kind): note the order.
enum class SelectedFSKind
{
    S_FS_KH = 0,
    S_FS_FO = 1,
};
// The kind as the service picker records it.
enum class PickerFSKind
{
    FS_FO = 0,
    FS_KH = 1,
};

// Every kind-dependent choice of the editor and its dialogs, in one table.
struct ServiceKindInfo
{
    EditBillSKind editKind;
    SelectedFSKind selectedKind;
    PickerFSKind pickerKind;
    const char* fsKind;          // FS_Kind / H_FS_Kind in the tables: "1" sale, "0" purchase
    QString notFoundWord;        // the invoice word of the not-found message
    QString activityDesc;        // the user-activity description
    int voucherActionKind;       // 9 sale, 10 purchase
    const char* partyParent;     // AutoCode column of the party's parent heading
    const char* defaultPriceCol; // KalaS column of a new line's unit price
    int partyPreset;             // the party picker's filter: 0 buyers, 1 sellers
    int notesType;               // Defined_Value.Typ of the predefined line notes (kind 5)
    QString allowedKinds[2];     // Ks_Kind values offered
    QString caption;             // the editor's caption
    QString partyCaption;        // the party box's caption
    QString lineDialogCaption;   // the line dialog's caption
    QString rightsName;          // for logging only
};
const ServiceKindInfo& ServiceKind(EditBillSKind k);
// The heading under which the party of an invoice of this kind is picked (the AutoCode
// column the kind names); empty when the shop set none.
QString ServicePartyHeading(db::Connection& c, const ServiceKindInfo& k);
const ServiceKindInfo& ServiceKindOfSelected(SelectedFSKind k);
const ServiceKindInfo& ServiceKindOfValue(const QString& fsKind); // "1" or "0"; else the sale

// The access entry of the kind (F_FO_Services or F_KH_Services).
const app::AccessToAmaliat& ServiceRights(const app::TAccess& a, EditBillSKind k);
// The kind as the document mechanism runs it: Create_View_FS, Correction_F_S and Del_F_S with
// their answers.
const DocumentKind& ServiceDocument(EditBillSKind k);
// The change-date right of the kind.
bool MayChangeServiceDate(const app::TAccess& a, EditBillSKind k);

// Texts.
namespace ServiceTexts {
// The texts every document editor shows (NoRight, YearClosed, DatabaseError, NotNumeric,
// ReturnAsk, ReportMissing, NoLines) are the ones of the mechanism.
using namespace DocumentTexts;
extern const QString NotPositive;
extern const QString NotFoundTail;
extern const QString EditStarted;
extern const QString VoucherFixed;
extern const QString LineAddFailed;
extern const QString LineChanged;
extern const QString LineGone;
extern const QString DeleteLineAsk;
extern const QString ServiceNotFound;
extern const QString PercentLimit;
extern const QString DiscountNegative;
extern const QString NoPartyChangeRight;
extern const QString SavedPrefix;
extern const QString NoParty;
extern const QString NoNumber;
extern const QString DiscountTooBig;
extern const QString CreditError;
extern const QString CreditAsk;
extern const QString CancelAsk;
extern const QString Cancelled;
extern const QString DateAsk;
extern const QString DateBeforeYear;
extern const QString DateAfterYear;
extern const QString DateAhead;
extern const QString DateChanged;
extern const QString RefDateInvalid;
} // namespace ServiceTexts

// Rules.
// Tax and duty of a service line: none without Ks_HasTax; otherwise each from its own rate on
// quantity x price less the discount, truncated to whole rials (a duty-only service, tax rate
// 0, still gets its duty).
app::TaxDuty ServiceInvoiceLineTax(bool hasTax, Currency taxRate, Currency dutyRate, Quantity qty,
                                   Currency price, Currency discount);
// The line dialog's amount: quantity x price truncated to whole rials, less the discount.
Currency ServiceLineAmount(Quantity qty, Currency price, Currency discount);
// The invoice discount from a percent of the gross amount, to whole rials, halves away from
// zero; 0 when either is 0.
Currency InvoiceDiscountFromPercent(Currency gross, Currency percent);
// The marketer's commission from a percent of the payable total, rounded upward to whole rials.
Currency CommissionFromPercent(Currency payable, Currency percent);

enum class LineField
{
    None,
    Quantity,
    Price,
    Discount,
    Note,
};
struct LineCheck
{
    QString message; // empty: the line is accepted
    LineField focus = LineField::None;
};
LineCheck ValidateServiceLine(Quantity qty, Currency price, Currency discount, const QString& note);

// The answers of the procedures as the editor shows them.
using Answer = DocumentAnswer;
// Create_View_FS: only a positive answer is a working copy.
Answer ViewAnswerOf(int rv);
// Correction_F_S: only a voucher number (above 0) is success.
Answer CorrectionAnswerOf(int rv);
// Del_F_S: 1 deleted; an unlisted answer is shown as a failure and changes nothing.
Answer DeleteAnswerOf(int rv);

// Whether the credit of the party is asked of the server before a save: only for a sale, a
// person with a non-zero credit.
bool CreditCheckNeeded(EditBillSKind k, const QString& creditText, const QString& personCode);

// Reads and writes.
struct ServiceInvoiceHeader
{
    qint64 id = 0;
    int number = 0;
    QDateTime date;
    QString account;
    Currency sumPrice, kTakhfif, takhfif, sumTax, marketPrice;
    QString note, desc, marketCode, marketDesc, expenseCenter;
    int voucherNumber = 0;
    qint64 linkId = 0;
    QString refNu, refDate, refNote;
    Currency payable() const { return sumPrice - kTakhfif - takhfif + sumTax; }
};
// The issued invoice with its voucher header (an invoice whose voucher header is missing is
// not found).
std::optional<ServiceInvoiceHeader> LoadServiceInvoice(db::Connection& c, int number,
                                                       EditBillSKind k);
// The numbers of the kind's issued invoices, in order.
QList<int> ServiceInvoiceNumbers(db::Connection& c, EditBillSKind k);

struct ServiceParty
{
    QString account, personCode, name, tel, addr, credit;
};
ServiceParty ServicePartyOf(db::Connection& c, const QString& account);

struct ServiceLine
{
    qint64 rowId = 0;
    QString code, note, unit, desc;
    Quantity qty;
    Currency price, takhfif, tax, duty, sumPrice;
};
// The issued invoice's lines, or the copy's.
QList<ServiceLine> IssuedServiceLines(db::Connection& c, int number, EditBillSKind k);
QList<ServiceLine> CopyServiceLines(db::Connection& c, qint64 tempId, EditBillSKind k);

struct CopyHeader
{
    int items = 0;
    Currency sumPrice, kTakhfif, takhfif, sumTax, totPrice, marketPrice;
    QString note, desc, account, marketCode, marketDesc;
};
std::optional<CopyHeader> ReadCopyHeader(db::Connection& c, qint64 tempId);

// Create_View_FS; a database error is thrown.
int CreateServiceCopy(db::Connection& c, int number, EditBillSKind k);
// The copy's header row goes (its lines with it).
void DeleteServiceCopy(db::Connection& c, qint64 tempId);

struct ServiceItem
{
    QString code, name, group, unit, desc, userCode, kind;
    Currency prFo, prKh, pKarmozd, taxRate, dutyRate;
    bool hasTax = false;
};
// The active service items of the kind (Ks_Kind of the kind or '2'), optionally of one group and
// whose name matches a filter pattern.
QList<ServiceItem> ServiceItemsFor(db::Connection& c, EditBillSKind k,
                                   const QString& groupCode = {}, const QString& namePattern = {});
std::optional<ServiceItem> ServiceItemFor(db::Connection& c, EditBillSKind k, const QString& code);

struct LineValues
{
    QString code;
    Quantity qty;
    Currency price, discount;
    QString note, desc;
};
// The line's tax and duty from its service's current rates (0 when the tax switch is off).
app::TaxDuty TaxOfLine(db::Connection& c, const LineValues& v, bool taxOn);
// N_TmpBillS_Record; answers RETURN_VALUE and the new row id in `rowId`.
int AddServiceLine(db::Connection& c, qint64 tempId, const LineValues& v, bool taxOn,
                   qint64& rowId);
// A changed line of the copy, with its amount before discount and its tax and duty again.
void UpdateServiceLine(db::Connection& c, qint64 rowId, const LineValues& v, bool taxOn);
void DeleteServiceLine(db::Connection& c, qint64 rowId);
// The tax switch: every line's tax and duty cleared, then, when on, computed again from its
// service's rates; the header's sum of taxes follows.
void ApplyServiceTax(db::Connection& c, qint64 tempId, bool on);
void SetCopyDiscount(db::Connection& c, qint64 tempId, Currency amount);
void SetCopyMarketer(db::Connection& c, qint64 tempId, const QString& code, Currency amount,
                     const QString& desc);

// The header values a save writes into the copy before Correction_F_S.
struct SaveValues
{
    Currency discount;
    QString note, desc, refNu, refNote, refDate;
};
void WriteCopyForSave(db::Connection& c, qint64 tempId, const SaveValues& v);
// Correction_F_S; answers RETURN_VALUE, a database error is thrown.
int CorrectServiceInvoice(db::Connection& c, qint64 tempId, int number, EditBillSKind k,
                          const QString& voucherText, const QString& account,
                          const QString& expenseCenter);
// Del_F_S.
int DeleteServiceInvoice(db::Connection& c, int number, EditBillSKind k);
// dbo.G_HaveCredit: 0 over the credit, 1 within it, 2 an error.
int PartyHasCredit(db::Connection& c, const QString& personCode, Currency newDebt);

// The direct updates of an issued invoice. They refuse (with the message to show) without the
// kind's edit right or while the fiscal year accepts no changes; empty answers are success.
QString UpdateIssuedNote(db::Connection& c, const app::TAccess& a, bool yearEditable, int number,
                         EditBillSKind k, const QString& note);
QString UpdateIssuedReference(db::Connection& c, const app::TAccess& a, bool yearEditable,
                              qint64 linkId, EditBillSKind k, const QString& refNu,
                              const QString& refDate, const QString& refNote);
QString UpdateIssuedDate(db::Connection& c, const app::TAccess& a, bool yearEditable, int number,
                         EditBillSKind k, const QDateTime& date);

// Whether the voucher of the issued invoice is registered (fixed).
bool ServiceVoucherFixed(db::Connection& c, int number, EditBillSKind k);

// Predefined line notes (Defined_Value kind 5, type 2 sale and 1 purchase).
QString PredefinedNoteByNumber(db::Connection& c, SelectedFSKind k, int num);
QString CompletePredefinedNote(db::Connection& c, SelectedFSKind k, const QString& start);

// Service items.
struct ServiceItemInput
{
    QString groupCode, code, userCode, name, desc;
    int unitCode = 0;
    int kindIndex = 2; // 0 purchase only, 1 sale only, 2 both
    Currency prFo, prKh, taxRate, dutyRate;
    bool hasTax = false;
};
enum class ItemField
{
    None,
    Group,
    Code,
    Name,
    Unit,
    TaxRate,
    PrKh,
    PrFo,
};
struct ItemCheck
{
    QString message;
    ItemField focus = ItemField::None;
};
ItemCheck ValidateServiceItem(const ServiceItemInput& v);
// Last_KalaS_Code: the proposed code, empty when no code is left.
QString NextServiceCode(db::Connection& c);
// New_KalaS and New_KalaS_Group; database errors are thrown.
int CreateServiceItem(db::Connection& c, const ServiceItemInput& v);
int CreateServiceGroup(db::Connection& c, const QString& name);
QString ServiceItemAnswerText(int rv);
QString ServiceGroupAnswerText(int rv);

} // namespace tavrik::documents
