// The sale window's customer: the panel, the default customer, the party picker, the customer
// card, the quick creation of a person and the checks before issue. The rules live in
// retail/InvoiceCustomer.h and retail/SaleChecks.h.
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Login.h"
#include "app/LoginValues.h"
#include "app/UDM1.h"
#include "app/UDM_POS.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SystemRoutines.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/ui/CustomerStrip.h"
#include "retail/ui/ScanBoxController.h"
#include "retail/ui/UDraftGuys_NE.h"
#include "retail/ui/URetail.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

// Keeps the sale window's Customer value and the customer strip in step, and decides where the
// cashier goes next after a choice or a refused issue. Customer is the shared state: showCustomer
// writes it out to the strip, and m_strip->read brings the strip's edits back before a picked
// party, a card or the checks use it. The picker and the person form open without blocking, so
// their results arrive later in the finished handlers. buildCustomerStrip has to run first, since
// the other methods rely on m_strip.
Q_DECLARE_LOGGING_CATEGORY(lcRetail)

namespace tavrik::retail::ui {

namespace {

// A HostName hook on TCashierLogin takes precedence when it is set; otherwise the host name is
// looked up and the address that comes with it is dropped.
QString hostName()
{
    if (app::TCashierLogin::HostName)
        return app::TCashierLogin::HostName();
    QString host, address;
    GetHostNameAndIP(host, address);
    return host;
}

} // namespace

void TFRetail::buildCustomerStrip()
{
    m_strip = new CustomerStrip(this);
    connect(m_strip, &CustomerStrip::pickerRequested, this,
            [this] { Lb_GOrgNamePropertiesButtonClick(); });
    // Ed_SearchKala is read when the signal fires, not when it is connected, so the strip may be
    // built before the scan box exists.
    connect(m_strip, &CustomerStrip::leaveToScanBox, this, [this] { Ed_SearchKala->setFocus(); });
}

// Works one way, from Customer to the strip, so callers that want to keep what was typed there
// call m_strip->read first.
void TFRetail::showCustomer()
{
    m_strip->display(Customer);
    m_strip->setChoosable(app::CashierAccessibility[0]);
    qCInfo(lcRetail).noquote() << "customer" << Customer.party.GuyCodeTarafHesab << "kind"
                               << int(Customer.party.CodeTarafHesabType) << "account"
                               << Customer.party.BedehCodeTarafHesab;
}

void TFRetail::DefaultInvoiceCustomer()
{
    // An empty default code triggers a reload by host name while the connection is open; a code
    // that is already filled is reused.
    if (app::CashDefaultGuyCode.isEmpty() && m_server.isOpen())
        retail::ReloadCashStationDefaults(m_server, hostName());
    // A fresh value keeps the previous buyer's fields out of the new invoice, and with the server
    // closed this blank value is what the strip shows. The retail:: prefix below is needed because
    // the member of the same name hides the free function.
    Customer = InvoiceCustomer();
    if (m_server.isOpen())
        retail::DefaultInvoiceCustomer(m_server, app::CashDefaultGuyCode, app::TaxSystemActive,
                                       Customer);
    showCustomer();
}

bool TFRetail::LoadInvoiceCustomer(const QString& guyCode)
{
    // The strip is redrawn whether or not the load succeeded, so it matches whatever Customer
    // holds now; the caller learns the outcome from the return value.
    const bool loaded =
        retail::LoadInvoiceCustomer(m_server, guyCode, app::TaxSystemActive, Customer);
    showCustomer();
    return loaded;
}

void TFRetail::repriceForCustomer()
{
    // TmpFaktorID starts at -1, so this also covers a window that has no working invoice yet.
    if (TmpFaktorID <= 0 || m_store->lines(TmpFaktorID).isEmpty())
        return;
    // Taken before the reprice, because refreshLines needs to know which line to return to.
    const qint64 current = currentRowId();
    InOneTransaction(m_store->lineConnection(), [&] {
        RepriceLinesForCustomer(m_ctx, Customer.party.GuyCodeTarafHesab, Customer.party.GroupId,
                                m_ctx.PosPriceField);
        refreshLines(current);
        AssighHeadTemp();
    });
}

void TFRetail::Lb_GOrgNamePropertiesButtonClick()
{
    m_opened << QStringLiteral("TFSelectTarafHesab");
    qCInfo(lcRetail) << "open TFSelectTarafHesab";
    Customer.party.GroupId = 0;
    const QString heading =
        db::Query::scalar(m_server, QStringLiteral("SELECT Acc_Bedeh FROM AutoCode ORDER BY RowId"))
            .toString();
    // Persons only (buyers first), their account under the debtors' heading.
    auto* picker = new app::ui::TFSelectTarafHesab(this, m_server);
    picker->setArgs(app::PartyPickerArgs{.demandCode = heading.trimmed(),
                                         .guyKind = 0,
                                         .accounts = app::PartyPickerArgs::Tab::Disabled,
                                         .personnel = app::PartyPickerArgs::Tab::Disabled});
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The picker deletes itself on close, but Qt defers that deletion, so Selected_TH can still be
    // read here.
    connect(picker, &QDialog::finished, this, [this, picker](int result) {
        if (result != QDialog::Accepted) {
            // Nothing chosen: the cashier goes on scanning.
            if (Ed_SearchKala->isVisible() && Ed_SearchKala->isEnabled())
                Ed_SearchKala->setFocus();
            return;
        }
        // Strip edits are taken over before the choice is applied; showCustomer would otherwise
        // overwrite them with older values.
        m_strip->read(Customer);
        const PartyChoice choice = ApplyPartySelection(
            m_server, picker->Selected_TH, app::TaxSystemActive, app::CashDefaultGuyCode, Customer);
        showCustomer();
        // On a tax refusal the lines keep their prices and the focus is not moved.
        if (choice == PartyChoice::TaxRefused)
            return;
        repriceForCustomer();
        if (Ed_SearchKala->isVisible() && Ed_SearchKala->isEnabled()) {
            Ed_SearchKala->setFocus();
            Ed_SearchKala->selectAll();
        }
    });
    picker->open();
}

void TFRetail::ReadCustomerCard()
{
    // A missing FDM1 and a missing MyCreditCard both count as having no reader.
    app::TCard* card = app::FDM1 ? app::FDM1->MyCreditCard.get() : nullptr;
    if (!card) {
        Lb_GOrgNamePropertiesButtonClick();
        return;
    }
    const QString id = card->GetCardID();
    if (id.isEmpty())
        return; // the reader has said why
    m_strip->read(Customer);
    ApplyCustomerCard(m_server, id, Customer);
    showCustomer();
}

void TFRetail::BtnAddGuyClick()
{
    m_opened << QStringLiteral("TFDraftGuys_NE");
    qCInfo(lcRetail) << "open TFDraftGuys_NE";
    auto* form = new TFDraftGuys_NE(this, m_server);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowTitle(DraftGuyTexts::CounterCaption);
    form->chkbIsLoyalGuys->setEnabled(true);
    form->chkbIsLoyalGuys->setChecked(false);
    connect(form, &QDialog::finished, this, [this, form](int result) {
        if (result != mrOk)
            return;
        DraftGuy g;
        g.name = form->EdGName->text();
        g.address = form->EdAddress->text();
        g.tel = form->EdHomeTel->text();
        g.mobile = form->EdMobile->text();
        g.mail = form->EdMail->text();
        g.nationalCode = form->EdMeliCode->text();
        g.postalCode = form->EdPostalCode->text();
        g.web = form->EdWWW->text();
        g.clubMember = form->chkbIsLoyalGuys->isChecked();
        const QString code =
            CreateDraftGuy(m_server, g, app::Installation.IsBranch, CreateGuyInCentre);
        qCInfo(lcRetail).noquote()
            << "person created" << (code.isEmpty() ? QStringLiteral("-") : code);
        // With an empty code the current customer stays. Otherwise the person is loaded by code,
        // not filled in from g.
        if (!code.isEmpty())
            LoadInvoiceCustomer(code);
    });
    form->open();
}

IssueCheckAnswer TFRetail::ChecksBeforeIssue()
{
    // Without this the checks would judge the customer as last displayed, not as typed.
    m_strip->read(Customer);
    IssueCheckInput in;
    in.store = m_store.get();
    in.TmpFaktorID = TmpFaktorID;
    in.customer = &Customer;
    in.invoiceDate = InvoiceDate.isValid() ? InvoiceDate : Clock::today();
    in.invoiceNumber = Ed_Number->text();
    // Scanned codes that were not recognised; the issue is refused while there are any.
    in.unrecognised = m_scan ? m_scan->notFoundCodes() : QStringList();
    in.cashDefaultGuyCode = app::CashDefaultGuyCode;
    in.yearBegin = app::YearBeginDate;
    in.serverDate = app::ServerDate.isValid() ? app::ServerDate : Clock::today();
    in.shiftStillOpen = [] {
        // With no FDM_POS the shift counts as open. The reason and shift number are required by
        // the call but not used here.
        if (!app::FDM_POS)
            return true;
        std::int16_t reason = 0;
        int shift = 0;
        return app::FDM_POS->CheckFactorCondition(reason, shift);
    };
    // The cashier may not look for more goods while a commission line lacks its seller.
    Ed_SearchKala->setFocus();
    const IssueCheckAnswer a = RunChecksBeforeIssue(in);
    // The scan box already has the focus, so a target that is disabled or hidden leaves it there.
    auto focus = [](QWidget* w) {
        if (w->isEnabled() && w->isVisible())
            w->setFocus();
    };
    switch (a.result) {
    case IssueCheck::SellerMissing:
        refreshLines(a.sellerRowId);
        Ed_SearchKala->clear();
        break;
    case IssueCheck::NoParty:
    case IssueCheck::NotAPerson:
        // The picker opens without blocking, so the refusal is returned before the cashier has
        // chosen, and the issue has to be started again afterwards.
        if (m_strip->Lb_GOrgName->isEnabled()) {
            m_strip->Lb_GOrgName->setFocus();
            Lb_GOrgNamePropertiesButtonClick();
        }
        break;
    case IssueCheck::NoNumber:
    case IssueCheck::NumberNotPositive:
        focus(Ed_Number);
        break;
    case IssueCheck::NationalCodeEmpty:
    case IssueCheck::NationalCodeWrong:
        focus(m_strip->Lb_NationalCode);
        break;
    case IssueCheck::BuyerNameMissing:
        focus(m_strip->Lb_GOrgName);
        break;
    case IssueCheck::MobileEmpty:
        focus(m_strip->Lb_GMobile);
        break;
    case IssueCheck::UnknownBarcodes:
        if (m_scan)
            m_scan->notFoundPanel()->setVisible(true);
        break;
    default:
        break;
    }
    qCInfo(lcRetail) << "checks before issue" << int(a.result) << "number" << Ed_Number->text();
    return a;
}

} // namespace tavrik::retail::ui
