/*
 * Runs the sales return window of a cash desk. One working invoice row in TmpHFactor stands behind
 * it: NewReturn or a copied invoice supplies its id, linesChangedTo hands that id to the lines
 * panel, and AssighHeadTemp reads the totals back after every change of the lines. Issuing goes
 * through runIssue for the checks and SodorBfo for the refund question and the result, which
 * either starts the next return, closes the window or puts the focus where the cashier must
 * correct something. Closing without issuing deletes the working row, so the id, m_items and
 * m_closing must stay in step.
 */
#include "retail/ui/UFPosBfo.h"

#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UMainForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/NumberText.h"
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "documents/ui/ULessMojodi.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/procedures/retail_return.h"
#include "retail/report/ReturnPrint.h"
#include "retail/ui/CustomerStrip.h"
#include "retail/ui/PosBfoLines.h"
#include "retail/ui/USearchFactor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

// The threshold is warning, so the qCInfo lines below are written only when a logging rule
// switches this category on.
Q_LOGGING_CATEGORY(lcReturn, "tavrik.retail.return", QtWarningMsg)

namespace tavrik::retail::ui {

using db::DbError;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// One name serves as the window's object name, as the form name in the error log and as the form
// argument of the copy and issue procedures.
const QString kForm = QStringLiteral("FPosBfo");

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    return l;
}

} // namespace

// The connection is kept by reference and must outlive the window, since even the destructor may
// use it. Reports may be null; reports() then falls back to the shared data module. The widgets
// are built first because NewReturn writes into them.
TFPosBfo::TFPosBfo(QWidget* parent, db::Connection& year, app::TReportSupport* reports)
    : QWidget(parent), m_year(year), m_reports(reports)
{
    setObjectName(kForm);
    setWindowTitle(ReturnTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    build();

    // The three dialogs are held in replaceable function members, so the click handlers do not
    // depend on a dialog class. An empty optional means the cashier cancelled, and the callers
    // then return.
    pickInvoice = [this](QWidget* owner) -> std::optional<QString> {
        TFSearchFactor f(owner, m_year);
        if (f.exec() != QDialog::Accepted)
            return std::nullopt;
        return f.Edit1->text();
    };
    pickParty = [this](QWidget* owner) -> std::optional<TSelectedTH> {
        // A sales return goes back to the buyer: persons of the buyers' item under the
        // return's party heading.
        app::ui::TFSelectTarafHesab p(owner, m_year);
        // PCode_Tarafe_Hesab is read when the picker opens, not when this function is set up:
        // NewReturn fills it later, and again for each new return.
        p.setArgs(app::PartyPickerArgs{.demandCode = PCode_Tarafe_Hesab, .guyKind = 0});
        if (p.exec() != QDialog::Accepted)
            return std::nullopt;
        return p.Selected_TH;
    };
    showShortage = [this](const QString& kind, qint64 tmpId) {
        qCInfo(lcReturn).noquote() << "shortage list" << kind << tmpId;
        documents::ui::ShowShortageList(this, m_year, kind, tmpId);
    };

    Chr_Code.clear();
    // The server's date is preferred, so that a wrong clock on the station does not date the
    // return; the local date serves only while no valid server date is known.
    const QDate today = app::ServerDate.isValid() ? app::ServerDate : Clock::now().date();
    EdTarikh->setText(DateTimeToSolarText(today));
    // The enabled state of this button carries the cashier's right to choose a party. The Ctrl+F3
    // key, the panel's party request and focusNextReturn all read it from here.
    dxButton6->setEnabled(app::CashierAccessibility[app::AccessibilityChooseCustomer]);
    // With a closed connection the window is built but gets no working invoice, and TmpFaktorID
    // must stay at zero or below for deleteWorkingInvoice to have nothing to do.
    if (m_year.isOpen()) {
        Ch_Code = app::ActiveCashCode;
        Chr_Code = app::ActiveCashierCode;
        ActiveShiftID = app::ActiveShiftId;
        NewReturn();
    }
}

TFPosBfo::~TFPosBfo()
{
    // A window destroyed without its close (the program ending) leaves no working invoice.
    if (!m_closing)
        deleteWorkingInvoice();
}

// Without a report support passed to the constructor the one of FDM1 is used, so FDM1 must exist
// by the time something is printed.
app::TReportSupport& TFPosBfo::reports()
{
    return m_reports ? *m_reports : app::FDM1->Reports();
}

void TFPosBfo::build()
{
    auto* root = new QVBoxLayout(this);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("dxContainer2"));
    auto* g = new QGridLayout(header);
    Label50 = new QLabel(ReturnTexts::KindLabel, header);
    Label50->setObjectName(QStringLiteral("Label50"));
    EdTarikh = new QLineEdit(header);
    EdTarikh->setObjectName(QStringLiteral("EdTarikh"));
    // The mask keeps the two slashes in place, which makes position 5 the first digit of the
    // month; the selection made in eventFilter counts on that.
    EdTarikh->setInputMask(QStringLiteral("9999/99/99;_"));
    EdTarikh->setLayoutDirection(Qt::LeftToRight);
    Edit1 = new QLineEdit(header);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setLayoutDirection(Qt::LeftToRight);
    cxLookupAnbar = new QComboBox(header);
    cxLookupAnbar->setObjectName(QStringLiteral("cxLookupAnbar"));
    // Entry 0 is the empty choice, meaning no warehouse. The rest of the window relies on it: an
    // index above 0 is a real warehouse, and a count of 2 means that exactly one exists.
    cxLookupAnbar->addItem(QString(), QString());
    if (m_year.isOpen()) {
        try {
            Query q(m_year, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId ORDER BY A_Code"));
            q.exec();
            // The visible text is the name and the item data is the trimmed code. chooseWarehouse
            // must therefore trim the code it searches for, or a padded code would not be found.
            while (q.next())
                cxLookupAnbar->addItem(q.at(1).toString(), q.at(0).toString().trimmed());
        } catch (const DbError& e) {
            // A failed read is logged and the window still opens, with the empty entry and
            // whatever rows had been added before the failure.
            app::LogFormError(kForm, e.message());
        }
    }
    cxTextEdit2 = new QLineEdit(header);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    dxButton6 = new QPushButton(ReturnTexts::ChooseBuyer, header);
    dxButton6->setObjectName(QStringLiteral("dxButton6"));
    Label12 = new QLineEdit(header);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->installEventFilter(this);
    Label19 = new QLineEdit(header);
    Label19->setObjectName(QStringLiteral("Label19"));
    Label19->setLayoutDirection(Qt::LeftToRight);
    Label23 = new QLabel(header);
    Label23->setObjectName(QStringLiteral("Label23"));
    L_SH_MANDE = new QLabel(header);
    L_SH_MANDE->setObjectName(QStringLiteral("L_SH_MANDE"));
    L_SH_MANDE->setLayoutDirection(Qt::LeftToRight);
    Tashkhis = new QLabel(header);
    Tashkhis->setObjectName(QStringLiteral("Tashkhis"));
    Label21 = new QLabel(header);
    Label21->setObjectName(QStringLiteral("Label21"));
    // This label stays hidden; it only carries the code of a chosen person.
    Label21->hide();
    PAdd = new QWidget(header);
    PAdd->setObjectName(QStringLiteral("PAdd"));
    auto* addr = new QHBoxLayout(PAdd);
    addr->setContentsMargins(0, 0, 0, 0);
    addr->addWidget(caption(QStringLiteral("آدرس:"), PAdd));
    cxTextEdit3 = new QLineEdit(PAdd);
    cxTextEdit3->setObjectName(QStringLiteral("cxTextEdit3"));
    addr->addWidget(cxTextEdit3);
    cxButton1 = new QPushButton(ReturnTexts::CopyButton, header);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));

    int r = 0;
    g->addWidget(Label50, r, 0, 1, 2);
    g->addWidget(cxButton1, r, 4, 1, 2);
    ++r;
    g->addWidget(caption(QStringLiteral("تاريـــخ فاکتور :"), header), r, 0);
    g->addWidget(EdTarikh, r, 1);
    g->addWidget(caption(QStringLiteral("شماره فاکتور :"), header), r, 2);
    g->addWidget(Edit1, r, 3);
    g->addWidget(caption(QStringLiteral("انتخاب انبار (Ctrl+F2):"), header), r, 4);
    g->addWidget(cxLookupAnbar, r, 5);
    ++r;
    g->addWidget(dxButton6, r, 0);
    g->addWidget(caption(QStringLiteral("نــــام :"), header), r, 1);
    g->addWidget(Label12, r, 2);
    g->addWidget(caption(QStringLiteral("تلـفن :"), header), r, 3);
    g->addWidget(Label19, r, 4);
    ++r;
    g->addWidget(caption(QStringLiteral("مقدار اعتبار :"), header), r, 0);
    g->addWidget(Label23, r, 1);
    g->addWidget(caption(QStringLiteral("مانده حساب :"), header), r, 2);
    g->addWidget(L_SH_MANDE, r, 3);
    g->addWidget(Tashkhis, r, 4);
    ++r;
    g->addWidget(PAdd, r, 0, 1, 3);
    g->addWidget(caption(QStringLiteral("شرح(F6):"), header), r, 3);
    g->addWidget(cxTextEdit2, r, 4, 1, 2);
    root->addWidget(header);

    // The lines and the scan box belong to the lines panel; the window lays the scan box out
    // above the lines.
    m_lines = new PosBfoLines(m_year, this);
    m_scan = m_lines->scanBox();
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(caption(QStringLiteral("جستجوي کالا :"), this));
    scanRow->addWidget(m_scan, 1);
    root->addLayout(scanRow);
    root->addWidget(m_lines, 1);
    // The panel reports a change and the totals are read again from the database, so the footer
    // shows the stored sums and not a second calculation made here.
    connect(m_lines, &PosBfoLines::linesChanged, this, &TFPosBfo::AssighHeadTemp);
    // The panel can ask for the party on its own, so the cashier's right is tested here as well; a
    // disabled button blocks only its own clicks.
    connect(m_lines, &PosBfoLines::partyRequested, this, [this] {
        if (dxButton6->isEnabled())
            dxButton6Click();
    });
    connect(m_lines, &PosBfoLines::warehouseRequested, this, [this] {
        cxLookupAnbar->setFocus();
        cxLookupAnbar->showPopup();
    });
    connect(m_lines, &PosBfoLines::warehouseSwitched, this,
            [this](const QString& code) { chooseWarehouse(code); });

    auto* footer = new QWidget(this);
    auto* f = new QHBoxLayout(footer);
    // Adds a caption and a value label to the footer and answers the value label. It captures f
    // and footer by reference, so it works on whatever these two point to at the moment of the
    // call.
    auto sum = [&](const char* name, const QString& text) {
        f->addWidget(caption(text, footer));
        auto* l = new QLabel(footer);
        l->setObjectName(QString::fromLatin1(name));
        l->setLayoutDirection(Qt::LeftToRight);
        f->addWidget(l);
        return l;
    };
    cxSumPrice = sum("cxSumPrice", QStringLiteral("جمع ناخالص :"));
    cxTotTakhfif = sum("cxTotTakhfif", QStringLiteral("جمع تخفيف :"));
    CxTax = sum("CxTax", QStringLiteral("جمع ماليات :"));
    cxTotPrice = sum("cxTotPrice", QStringLiteral("قابل پرداخت :"));
    Label16 = sum("Label16", QStringLiteral("تعداد اقلام :"));
    // The working invoice's id stands apart, so that it is not read as the item count.
    f->addStretch(1);
    Label4 = new QLabel(footer);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setToolTip(QStringLiteral("شماره موقت"));
    Label4->setEnabled(false);
    f->addWidget(Label4);
    root->addWidget(footer);
    // The buttons have a row of their own: beside the sums they are cut on a 1024 screen.
    auto* buttons = new QWidget(this);
    // From here f and footer stand for the button row. A further sum() call after this line would
    // put its label among the buttons.
    f = new QHBoxLayout(buttons);
    f->addStretch(1);
    footer = buttons;
    dxButton4 = new QPushButton(QStringLiteral("صدور Ctrl+S"), footer);
    dxButton4->setObjectName(QStringLiteral("dxButton4"));
    AdvGlowButton1 = new QPushButton(QStringLiteral("صدور و چاپ Ctrl+P"), footer);
    AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
    dxButton1 = new QPushButton(QStringLiteral("بازگشت  Esc"), footer);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    for (QPushButton* b : {dxButton4, AdvGlowButton1, dxButton1})
        f->addWidget(b);
    root->addWidget(footer);

    connect(dxButton4, &QPushButton::clicked, this, &TFPosBfo::Sodor_FactorExecute);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TFPosBfo::Sodor_ChapExecute);
    connect(dxButton1, &QPushButton::clicked, this, &TFPosBfo::Exit_FactorExecute);
    connect(dxButton6, &QPushButton::clicked, this, &TFPosBfo::dxButton6Click);
    connect(cxButton1, &QPushButton::clicked, this, &TFPosBfo::cxButton1Click);
    // The lines look goods up in the warehouse of this box: every change reaches the panel.
    connect(cxLookupAnbar, &QComboBox::currentIndexChanged, this,
            [this](int i) { warehouseChanged(i); });
    // Qt sends activated only for a choice made by the user, so setting the index from code does
    // not pull the focus into the scan box. Choosing the empty entry leaves the focus in the list.
    connect(cxLookupAnbar, &QComboBox::activated, this, [this] {
        if (!SelectedAnbarCode.isEmpty())
            m_scan->setFocus();
    });
    // Every box: Enter moves on in the header, and the issue keys work everywhere.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Starts an empty return: drops the party, proposes a number, has New_TmpHPos create the working
// invoice and then shows it. It does not delete the previous working invoice, so it is called only
// at the start and after a successful issue.
void TFPosBfo::NewReturn()
{
    CodeTarafHesabType = Ct_NonSelected;
    GuyCodeTarafHesab.clear();
    AccCodeTarafHesab.clear();
    NameTarafHesab.clear();
    GroupId = 0;
    m_lines->setParty(QString(), 0);
    // The party heading comes from the first AutoCode row by RowId and is trimmed, because it goes
    // to the party picker as a code.
    PCode_Tarafe_Hesab =
        Query::scalar(m_year, QStringLiteral("SELECT Acc_Bestan FROM AutoCode ORDER BY RowId"))
            .toString()
            .trimmed();
    dxButton6->setText(ReturnTexts::ChooseBuyer);
    setWindowTitle(ReturnTexts::Caption);
    // The number is only a proposal: the cashier may change it, and issuing can still answer with
    // another one (ReturnEffect::NewNumber).
    Edit1->setText(QString::number(ProposeReturnNumber(m_year)));

    StoredProc sp(m_year, QStringLiteral("New_TmpHPos;1"));
    sp.param(QStringLiteral("Ch_Code")) = app::ActiveCashCode;
    sp.param(QStringLiteral("Chr_Code")) = app::ActiveCashierCode;
    sp.execProc();
    // The procedure hands the id of the new working invoice back as its return value, not as a
    // result row.
    TmpFaktorID = sp.returnValue();
    qCInfo(lcReturn).noquote() << "new return" << TmpFaktorID << "number" << Edit1->text();

    // The header is cleared before linesChangedTo, since clearing also empties Label4, from which
    // deleteWorkingInvoice later takes the id.
    clearHeader();
    chooseWarehouse(app::CashDefaultAnbarCode);
    linesChangedTo(TmpFaktorID);
    // Two entries are the empty one and a single warehouse, so there is nothing to choose and
    // index 1 is taken. With three or more entries the cash desk's default stands, or the empty
    // entry if there is none.
    if (cxLookupAnbar->count() == 2)
        cxLookupAnbar->setCurrentIndex(1);
}

// Puts the header back to its empty look and locks the person's boxes. The party codes are not
// touched here; NewReturn resets them itself.
void TFPosBfo::clearHeader()
{
    Label21->clear();
    Label12->clear();
    Label19->clear();
    cxTextEdit3->clear();
    Label23->setText(QStringLiteral("0"));
    Label16->clear();
    Tashkhis->clear();
    L_SH_MANDE->clear();
    cxTextEdit2->clear();
    m_scan->clear();
    Label4->clear();
    for (QLabel* l : {cxSumPrice, cxTotTakhfif, cxTotPrice})
        l->setText(QStringLiteral("0"));
    DescGuy.clear();
    Label12->setStyleSheet(QStringLiteral("background-color: #FFFFD5;"));
    Label12->setCursor(Qt::ArrowCursor);
    setGuyEditable(false);
}

void TFPosBfo::chooseWarehouse(const QString& code)
{
    // An empty code gives entry 0. An unknown code gives -1 from findData, which the max below
    // turns into 0, so both end as no warehouse chosen.
    const int i = code.trimmed().isEmpty() ? 0 : cxLookupAnbar->findData(code.trimmed());
    const int before = cxLookupAnbar->currentIndex();
    cxLookupAnbar->setCurrentIndex(std::max(0, i));
    // The same entry again sends no change; the panel is told all the same.
    if (cxLookupAnbar->currentIndex() == before)
        warehouseChanged(before);
}

// The one place that sets SelectedAnbarCode, so the window and the panel agree on the warehouse.
// Index 0, and -1 for no entry, give an empty code and an empty name.
void TFPosBfo::warehouseChanged(int index)
{
    SelectedAnbarCode = index > 0 ? cxLookupAnbar->itemData(index).toString() : QString();
    m_lines->setWarehouse(SelectedAnbarCode);
    m_lines->setWarehouseName(index > 0 ? cxLookupAnbar->itemText(index) : QString());
    qCInfo(lcReturn).noquote() << "warehouse" << SelectedAnbarCode;
}

// Moves the window to another working invoice. The id goes to TmpFaktorID, Label4 and the panel
// together, because deleting goes by Label4 while totals and issuing go by TmpFaktorID. The totals
// come last, when the new id is in place.
void TFPosBfo::linesChangedTo(qint64 tmpId)
{
    TmpFaktorID = tmpId;
    Label4->setText(QString::number(tmpId));
    m_lines->setInvoice(tmpId);
    // A date that is not valid is not converted; the panel then keeps the date it had.
    if (IsValidSolarDateText(EdTarikh->text()))
        m_lines->setInvoiceDate(SolarTextToDateTime(EdTarikh->text()));
    AssighHeadTemp();
}

// Reads the totals of the working invoice and sets m_items, on which the issue check and the
// closing question depend; both call this first to get the stored count. The row must belong to
// the active cash desk and cashier as well as to the id.
void TFPosBfo::AssighHeadTemp()
{
    Query q(m_year, QStringLiteral("SELECT Items, Sum_Price, Tot_Takhfif, Sum_Takhfif, "
                                   "Un_Takhfif, Tot_Price, Sum_Tax FROM TmpHFactor WHERE Id = :Id "
                                   "AND Ch_Code = :Ch AND Chr_Code = :Chr"));
    q.bind(QStringLiteral("Id"), qlonglong(TmpFaktorID))
        .bind(QStringLiteral("Ch"), app::ActiveCashCode)
        .bind(QStringLiteral("Chr"), app::ActiveCashierCode);
    // The count is zeroed before the read, so a missing row counts as a return without lines and
    // not with the count of the previous read.
    m_items = 0;
    if (!q.first()) {
        Label16->setText(QStringLiteral("0"));
        return;
    }
    m_items = q[u"Items"].toInt();
    Label16->setText(QString::number(m_items));
    cxSumPrice->setText(MoneyTextRial(q[u"Sum_Price"].toCurrency()));
    // The discount shown is the sum of two stored parts: with Sum_Takhfif 3000 and Un_Takhfif 2000
    // the label shows 5000.
    cxTotTakhfif->setText(
        MoneyTextRial(q[u"Sum_Takhfif"].toCurrency() + q[u"Un_Takhfif"].toCurrency()));
    cxTotPrice->setText(MoneyTextRial(q[u"Tot_Price"].toCurrency()));
    CxTax->setText(MoneyTextRial(q[u"Sum_Tax"].toCurrency()));
    qCInfo(lcReturn).noquote() << "return" << TmpFaktorID << "items" << m_items << "total"
                               << q[u"Tot_Price"].toCurrency().toString();
}

// When no balance can be read for the person, the balance of two empty amounts is shown, so the
// labels do not keep the previous party's figures.
void TFPosBfo::showBalance(const QString& guyCode)
{
    const std::optional<PartyBalance> b = ReadGuyBalance(m_year, guyCode);
    const PartyBalance v = b.value_or(BalanceOf({}, {}));
    Tashkhis->setText(v.kind);
    L_SH_MANDE->setText(MoneyTextRial(v.amount));
}

// Opens or locks the name, phone and address. The white background is set only when opening; when
// locking, the colour the caller has already set remains, so callers set their colour first.
void TFPosBfo::setGuyEditable(bool editable)
{
    PAdd->setVisible(editable);
    Label12->setReadOnly(!editable);
    if (editable)
        Label12->setStyleSheet(QStringLiteral("background-color: #FFFFFF;"));
    Label19->setEnabled(editable);
}

// Takes over the party prepared in app::BfoPropertyFactor. The account code decides: it is
// resolved to a kind and a code, and an empty account code leaves the return without a party
// whatever the resolver answers.
void TFPosBfo::FillFromPropertyFactor()
{
    const app::TPropertyFactor& p = app::BfoPropertyFactor;
    AccCodeTarafHesab = p.G_AccCode.trimmed();
    const ResolvedParty party = ResolveTarafHesab(m_year, AccCodeTarafHesab);
    CodeTarafHesabType = AccCodeTarafHesab.isEmpty() ? Ct_NonSelected : party.kind;
    GuyCodeTarafHesab = party.code;
    m_lines->setParty(GuyCodeTarafHesab, GroupId);
    if (party.kind == Ct_GuyCode)
        showBalance(party.code);
    Label12->setText(p.G_Name);
    NameTarafHesab = p.G_Name;
    Label21->setText(p.G_Code);
    Label19->setText(p.G_Tel);
    cxTextEdit3->setText(p.G_Add);
    // An empty credit leaves the 0 set by clearHeader; a text that cannot be read as an amount is
    // shown as a default Currency.
    if (!p.G_Credit.isEmpty())
        Label23->setText(MoneyTextRial(ParseCurrencyText(p.G_Credit).value_or(Currency())));
    // A balance delivered with the party replaces the one showBalance has just read, so this must
    // come after it.
    if (!p.G_TashKhis.isEmpty()) {
        Tashkhis->setText(p.G_TashKhis);
        L_SH_MANDE->setText(MoneyTextRial(p.G_Mandeh));
    }
    DescGuy = p.G_Desc;
    // A person with a note gets a pink box and a hand cursor, the sign that a double click on the
    // name shows the note (see eventFilter).
    Label12->setStyleSheet(DescGuy.isEmpty() ? QStringLiteral("background-color: #FFFFD5;")
                                             : QStringLiteral("background-color: #FFCAE4;"));
    Label12->setCursor(DescGuy.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TFPosBfo::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Qt sends a show event each time a hidden window appears again. Without this guard the
    // prepared party would then overwrite the one the cashier has chosen since.
    if (m_shown)
        return;
    m_shown = true;
    FillFromPropertyFactor();
    // An empty default is skipped, because chooseWarehouse would turn it into entry 0 and undo the
    // single warehouse that NewReturn may have selected.
    if (!app::CashDefaultAnbarCode.isEmpty())
        chooseWarehouse(app::CashDefaultAnbarCode);
    if (SelectedAnbarCode.isEmpty())
        cxLookupAnbar->setFocus();
    else
        m_scan->setFocus();
}

// Lets the cashier pick the party and copies the answer into the codes, the labels and the panel.
// The kind of the answer decides which codes are valid, and CodeTarafHesabType must be set along
// with them because the issue check reads it.
void TFPosBfo::dxButton6Click()
{
    Tashkhis->clear();
    L_SH_MANDE->setText(MoneyTextRial(Currency()));
    GroupId = 0;
    const std::optional<TSelectedTH> chosen = pickParty ? pickParty(this) : std::nullopt;
    if (!chosen)
        return;
    const TSelectedTH& th = *chosen;
    switch (th.TH_SelectedKind) {
    case 1:
        CodeTarafHesabType = Ct_GuyCode;
        GuyCodeTarafHesab = th.TH_Code;
        Label21->setText(th.TH_Code);
        AccCodeTarafHesab = th.TH_Dem_AccCode;
        Label12->setText(th.TH_Name);
        Label19->setText(th.TH_Tell);
        cxTextEdit3->setText(th.TH_Addr);
        GroupId = th.TH_Group;
        Label23->setText(th.TH_Credit);
        showBalance(th.TH_Code);
        break;
    // Kind 2 is a bare account: there is no person behind it, so the person's code, phone, credit
    // and address are emptied and only the account code identifies the party.
    case 2:
        CodeTarafHesabType = Ct_AccCode;
        GuyCodeTarafHesab.clear();
        AccCodeTarafHesab = th.TH_Dem_AccCode;
        Label12->setText(th.TH_Name);
        Label19->clear();
        Label21->clear();
        Label23->clear();
        cxTextEdit3->clear();
        break;
    case 3:
        CodeTarafHesabType = Ct_PersonnelCode;
        GuyCodeTarafHesab = th.TH_Code;
        AccCodeTarafHesab = th.TH_Dem_AccCode;
        Label12->setText(th.TH_Name);
        Label19->setText(th.TH_Tell);
        cxTextEdit3->setText(th.TH_Addr);
        Label23->setText(th.TH_Credit);
        break;
    // An answer of another kind removes the party codes, so the next issue hands an unselected
    // party and an empty account to CheckBeforeSodor.
    default:
        ShowInfoMessage(CustomerTexts::NothingSelected);
        CodeTarafHesabType = Ct_NonSelected;
        GuyCodeTarafHesab.clear();
        AccCodeTarafHesab.clear();
        return;
    }
    NameTarafHesab = Label12->text();
    m_lines->setParty(GuyCodeTarafHesab, GroupId);
    DescGuy.clear();
    Label12->setStyleSheet(QStringLiteral("background-color: #FFFFF2;"));
    // Only the cash desk's default person opens the boxes for typing. The kind is tested too, so a
    // personnel record (kind 3) with the same code stays locked. This follows the colour set
    // above, because opening turns the box white.
    setGuyEditable(th.TH_Code == app::CashDefaultGuyCode && th.TH_SelectedKind == 1);
    qCInfo(lcReturn).noquote() << "party" << th.TH_SelectedKind << GuyCodeTarafHesab
                               << AccCodeTarafHesab;
    if (SelectedAnbarCode.isEmpty())
        cxLookupAnbar->setFocus();
    else
        m_scan->setFocus();
}

// Copies an issued invoice into a working invoice and moves the window onto it. Only the lines,
// the totals and the id change; the party, the date and the return number in the header stay as
// they are.
void TFPosBfo::cxButton1Click()
{
    const std::optional<QString> text = pickInvoice ? pickInvoice(this) : std::nullopt;
    if (!text)
        return;
    const std::optional<int> number = ReturnNumberOf(*text);
    if (!number) {
        ShowInfoMessage(ReturnTexts::NotAnInteger.arg(text->trimmed()));
        return;
    }
    const CopyResult r =
        CopyIssuedInvoice(m_year, *number, app::ActiveCashCode, app::ActiveCashierCode, kForm);
    // A database error is tested before the answer, so the answer is considered only when the call
    // itself went through.
    if (r.dbError)
        return;
    if (r.answer != database::CopyAnswer::Copied) {
        if (r.answer == database::CopyAnswer::Failed || r.answer == database::CopyAnswer::NoInvoice)
            m_lines->focusLines();
        return;
    }
    qCInfo(lcReturn).noquote() << "copied invoice" << *number << "into" << r.tmpId;
    linesChangedTo(r.tmpId);
    if (cxLookupAnbar->count() == 2)
        cxLookupAnbar->setCurrentIndex(1);
    ShowInfoMessage(ReturnTexts::Copied);
    // The copied lines are what the cashier changes next; Enter must not pick again.
    m_lines->focusLines();
}

void TFPosBfo::Sodor_FactorExecute()
{
    runIssue(false);
}

void TFPosBfo::Sodor_ChapExecute()
{
    runIssue(true);
}

// Common path of both issue buttons; answers true only when the return was issued. The checks run
// from the lines to the header, and each failure leads the cashier to the box that needs
// correcting.
bool TFPosBfo::runIssue(bool print)
{
    if (!m_lines->CheckPersonnelCodes())
        return false;
    // The totals are read again so that hasLines rests on the stored count and not on what the
    // footer last showed.
    AssighHeadTemp();
    ReturnCheckInput in;
    in.dateText = EdTarikh->text();
    in.today = Clock::now().date();
    in.yearBegin = app::YearBeginDate.date();
    in.yearEnd = app::YearEndDate.date();
    in.hasLines = m_items > 0;
    in.party = CodeTarafHesabType;
    in.accCode = AccCodeTarafHesab;
    in.numberText = Edit1->text();
    switch (CheckBeforeSodor(in)) {
    case ReturnCheck::Passed:
        break;
    case ReturnCheck::Date:
        EdTarikh->setFocus();
        return false;
    case ReturnCheck::NoLines:
        m_scan->setFocus();
        return false;
    case ReturnCheck::NoParty:
        dxButton6Click();
        return false;
    case ReturnCheck::Number:
        Edit1->setFocus();
        return false;
    }
    if (!print && app::TaxSystemActive) {
        QString reference;
        InputTextBox(DialogFont{font().family(), font().pointSize()}, ReturnTexts::ReferenceNumber,
                     ReturnTexts::ReferenceNumber, QString(), reference);
    }
    return SodorBfo(print);
}

// Asks about the refund, issues the return and acts on the outcome. The refund question comes
// first, so cancelling it leaves before IssueReturn is called and the working invoice stays open
// for another try.
bool TFPosBfo::SodorBfo(bool print)
{
    const std::optional<bool> refund =
        AskRefundToDebtor(m_year, GuyCodeTarafHesab, app::CashDefaultGuyCode, Label12->text());
    if (!refund)
        return false;
    ReturnIssueInput in;
    in.tmpId = TmpFaktorID;
    in.dateText = EdTarikh->text();
    in.note = cxTextEdit2->text().trimmed();
    in.numberText = Edit1->text().trimmed();
    in.guyCode = GuyCodeTarafHesab;
    in.accCode = AccCodeTarafHesab;
    in.cashCode = app::ActiveCashCode;
    in.cashierCode = app::ActiveCashierCode;
    in.shiftId = app::ActiveShiftId;
    in.serverDate = app::ServerDate;
    in.refund = *refund;
    // The id is copied so that the shortage list opens for the invoice being issued, independent
    // of the member.
    const qint64 tmp = TmpFaktorID;
    qCInfo(lcReturn).noquote() << "issuing" << in.numberText << "refund" << *refund;
    const ReturnOutcome o = IssueReturn(m_year, in, kForm, [&](const QString& kind) {
        if (showShortage)
            showShortage(kind, tmp);
    });
    qCInfo(lcReturn).noquote() << "issue" << in.numberText << "effect" << int(o.effect) << "voucher"
                               << o.voucher << "refund" << *refund;
    switch (o.effect) {
    case ReturnEffect::Issued:
        // Printing goes by in.numberText and comes before NewReturn, which overwrites the number
        // box with the next proposal.
        if (print)
            PrintBfo(reports(), app::ActiveCashCode, app::ActiveCashierCode, in.numberText);
        if (app::BfoPropertyFactor.Factor_CFAF == app::A_Yes) {
            // The id is zeroed before closing because this invoice is now issued: closeEvent then
            // looks for Id 0, a missing row means no lines and no question, and
            // deleteWorkingInvoice returns at once.
            TmpFaktorID = 0;
            closeWindow();
            return true;
        }
        NewReturn();
        focusNextReturn();
        return true;
    case ReturnEffect::NewNumber:
        // The proposed number is only put into the box; the cashier sees it and must issue again.
        Edit1->setText(QString::number(o.proposedNumber));
        Edit1->setFocus();
        break;
    case ReturnEffect::Close:
        // Here the id is kept, so closing takes the normal way: the question if lines remain, then
        // the deletion of the working invoice.
        closeWindow();
        break;
    case ReturnEffect::FocusScan:
        m_scan->setFocus();
        break;
    case ReturnEffect::FocusGrid:
        m_lines->focusLines();
        break;
    case ReturnEffect::FocusNumber:
        Edit1->setFocus();
        break;
    case ReturnEffect::Nothing:
        break;
    }
    return false;
}

void TFPosBfo::focusNextReturn()
{
    // The next return begins with its party; a cashier who may not choose one goes on with
    // the goods (or with the warehouse they need).
    if (dxButton6->isEnabled())
        dxButton6->setFocus();
    else if (SelectedAnbarCode.isEmpty())
        cxLookupAnbar->setFocus();
    else
        m_scan->setFocus();
}

void TFPosBfo::Exit_FactorExecute()
{
    closeWindow();
}

// Inside the main window the MDI frame is closed, and it passes the close on to this widget, so
// closeEvent can still refuse. Elsewhere the widget closes itself.
void TFPosBfo::closeWindow()
{
    if (auto* sw = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sw->close();
    else
        close();
}

// Removes the working row when the window goes away without issuing. An error is logged and not
// passed on, because the destructor calls this and an exception leaving a destructor ends the
// program.
void TFPosBfo::deleteWorkingInvoice()
{
    if (TmpFaktorID <= 0 || !m_year.isOpen())
        return;
    try {
        Query(m_year, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :Id"))
            .bind(QStringLiteral("Id"), Label4->text().toLongLong())
            .exec();
    } catch (const DbError& e) {
        app::LogFormError(kForm, e.message());
    }
    // With the id at zero a second call does nothing, also after a failed deletion.
    TmpFaktorID = 0;
}

// Decides whether the window may go. A refusal leaves the working invoice and m_closing untouched,
// so work continues; otherwise the row is deleted.
void TFPosBfo::closeEvent(QCloseEvent* e)
{
    AssighHeadTemp();
    // With lines the return is lost on closing: the cashier may keep the window.
    if (m_items > 0 &&
        ShowQuestionMessage(ReturnTexts::CloseQuestion, mtConfirmation, mbYes | mbNo) != mrYes) {
        e->ignore();
        return;
    }
    deleteWorkingInvoice();
    // The flag tells the destructor that the cleaning is done, and keeps the date check in
    // eventFilter from opening a message while the window closes.
    m_closing = true;
    qCInfo(lcReturn) << "closed";
    e->accept();
}

// Receives the keys that the focused widget did not use. The window's own keys come first, then
// the lines panel, then Qt. A key without its Ctrl, such as plain F3, falls through to the panel.
void TFPosBfo::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_S:
        if (ctrl) {
            Sodor_FactorExecute();
            return;
        }
        break;
    case Qt::Key_P:
        if (ctrl) {
            Sodor_ChapExecute();
            return;
        }
        break;
    case Qt::Key_Escape:
        Exit_FactorExecute();
        return;
    case Qt::Key_F3:
        if (ctrl) {
            // Ctrl+F3 is used up even when the cashier may not choose a party, so it does not
            // reach the panel with another meaning.
            if (dxButton6->isEnabled())
                dxButton6Click();
            return;
        }
        break;
    case Qt::Key_F2:
        if (ctrl) {
            cxLookupAnbar->setFocus();
            cxLookupAnbar->showPopup();
            return;
        }
        break;
    case Qt::Key_F6:
        if (e->modifiers() == Qt::NoModifier) {
            cxTextEdit2->setFocus();
            return;
        }
        break;
    case Qt::Key_F9:
        OpenPartyStatement();
        return;
    default:
        break;
    }
    if (m_lines->handleKey(e))
        return;
    QWidget::keyPressEvent(e);
}

bool TFPosBfo::eventFilter(QObject* watched, QEvent* e)
{
    // Answering true keeps the double click from the box, which would otherwise select a word in
    // the name.
    if (e->type() == QEvent::MouseButtonDblClick && watched == Label12 && !DescGuy.isEmpty()) {
        ShowInfoMessage(DescGuy, QStringLiteral("يادآوري :"));
        return true;
    }
    if (e->type() == QEvent::FocusIn && watched == EdTarikh) {
        // Selects from the month on: in 1403/05/12 that is 05/12, so typing replaces month and day
        // and leaves the year. The length of 8 reaches past the end and stops at the last
        // character.
        EdTarikh->setSelection(5, 8);
        return false;
    }
    // An invalid date brings the focus back after the message. It is not checked when the window
    // is closing or hidden, when losing the focus is no act of the cashier.
    if (e->type() == QEvent::FocusOut && watched == EdTarikh && !m_closing) {
        if (!IsValidSolarDateText(EdTarikh->text()) && isVisible()) {
            ShowInfoMessage(ReturnTexts::BadDate);
            EdTarikh->setFocus();
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // The issue keys work from every box, whatever the box would make of them (the
    // drop-down and the grid search their rows by the typed text).
    if ((k->key() == Qt::Key_S || k->key() == Qt::Key_P) &&
        (k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) ==
            Qt::ControlModifier) {
        if (k->key() == Qt::Key_S)
            Sodor_FactorExecute();
        else
            Sodor_ChapExecute();
        // The key ends here; passed on, it could reach keyPressEvent and start the issue a second
        // time.
        return true;
    }
    // The drop-down takes F4 to open its list: here F4 edits the line, as everywhere else in
    // the window (Ctrl+F2 opens the list).
    if (watched == cxLookupAnbar && k->key() == Qt::Key_F4 && m_lines->handleKey(k))
        return true;
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return QWidget::eventFilter(watched, e);
    // Enter leads from date to number to warehouse to the scan box, and from name to phone to
    // address to the scan box, passing over a disabled phone or hidden address. Any other widget,
    // the scan box included, leaves next null and handles Enter itself.
    QWidget* next = nullptr;
    if (watched == EdTarikh)
        next = Edit1;
    else if (watched == Edit1)
        next = cxLookupAnbar;
    else if (watched == cxLookupAnbar) {
        // The goods are looked up in the chosen warehouse, so without one Enter opens the list and
        // does not move on.
        if (SelectedAnbarCode.isEmpty()) {
            cxLookupAnbar->showPopup();
            return true;
        }
        next = m_scan;
    } else if (watched == Label12)
        next = Label19->isEnabled() ? static_cast<QWidget*>(Label19) : m_scan;
    else if (watched == Label19)
        next = PAdd->isVisible() ? static_cast<QWidget*>(cxTextEdit3) : m_scan;
    else if (watched == cxTextEdit3 || watched == cxTextEdit2)
        next = m_scan;
    if (!next)
        return QWidget::eventFilter(watched, e);
    next->setFocus();
    return true;
}

// Opens the account statement for the current party. The window is created by its class name and
// called through Qt's meta-object system, so the names and argument types given here must match
// its invokable methods.
void TFPosBfo::OpenPartyStatement()
{
    if (!app::UserAccess.FR_Bill_G) {
        ShowInfoMessage(app::MainTexts::NoAccess);
        return;
    }
    QWidget* w =
        app::CreateChildWindow(QStringLiteral("TFRepSoratHesabGugs"),
                               app::MainForm ? static_cast<QWidget*>(app::MainForm) : this, false);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The window flag makes it a window of its own although it has a parent. Setting a flag hides
    // a widget in Qt, so show() must come after it.
    w->setWindowFlag(Qt::Window);
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    w->show();
    // This stays false when there is no person's code, as with a bare account, or when the call
    // does not succeed; the statement window is then asked to let the user select persons.
    bool opened = false;
    if (!GuyCodeTarafHesab.trimmed().isEmpty())
        QMetaObject::invokeMethod(w, "OpenForGuy", Qt::DirectConnection, Q_RETURN_ARG(bool, opened),
                                  Q_ARG(QString, GuyCodeTarafHesab.trimmed()));
    if (!opened)
        QMetaObject::invokeMethod(w, "SelectGuys", Qt::DirectConnection);
}

} // namespace tavrik::retail::ui
