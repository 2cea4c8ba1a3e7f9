/*
 * Lets the user name one retail invoice, either by typing its number or by picking a row from a
 * filtered list, and leaves the number in Edit1. CheckBox1 selects between the two ways: it
 * switches the input areas and tells Confirm whether to overwrite Edit1 from the grid. Compute
 * fills m_rows from the date and party boxes and draws MSRep from it row for row, and Confirm
 * relies on that equal order. Enter is routed by the event filter, while Ctrl+S and Esc are
 * handled in keyPressEvent.
 */
#include "retail/ui/USearchFactor.h"

#include "app/Options.h"
#include "app/ui/UMainForm.h"
#include "app/ui/WindowArgs.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace tavrik::retail::ui {

namespace {

// The order has to match the header labels given to MSRep. SearchColumnCount stays last, so its
// value, 8, is the number of columns.
enum SearchColumn
{
    SearchColNuFactor,
    SearchColDate,
    SearchColTakhfif,
    SearchColPrice,
    SearchColMande,
    SearchColKosorat,
    SearchColEzafat,
    SearchColTax,
    SearchColumnCount
};

QLineEdit* dateBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // In the mask, 9 demands a digit and 0 lets one be missing, so the day may be left short; gaps
    // show as underscores.
    e->setInputMask(QStringLiteral("9999/99/00;_"));
    e->setLayoutDirection(Qt::LeftToRight);
    e->setText(SearchFactorTexts::EmptyDate);
    return e;
}

// The date of a box, or none when its text is not a valid solar date.
QDate dateOf(const QLineEdit* e)
{
    const QString t = e->text();
    if (!IsValidSolarDateText(t))
        return {};
    // A text can pass the check above and still fail to convert; that also ends as a null date
    // instead of an exception in Compute.
    try {
        return SolarTextToDateTime(t);
    } catch (const std::exception&) {
        return {};
    }
}

// Runs the picker modally and turns its outcome into the three answers of pickParty: nullopt, an
// empty pair, or a code with a name.
std::optional<std::pair<QString, QString>> registeredPartyPicker(QWidget* owner)
{
    // Persons on the debtors' heading, of every kind.
    std::unique_ptr<QWidget> w(app::CreateChildWindow(
        QStringLiteral("TFSelectTarafHesab"), owner, true,
        app::PartyPickerArgs{.demandCode = app::Opt.Acc_Bedeh, .guyKind = 2}));
    // The window is created by name, so its type is tested at run time: it must be both a dialog
    // and a source of a party result, and not a pending window.
    auto* d = qobject_cast<QDialog*>(w.get());
    const auto* picked = dynamic_cast<const app::PartyPickerResult*>(w.get());
    if (!d || !picked || app::IsPendingWindow(d))
        return std::nullopt;
    // The dialog has an owner that may destroy it while exec runs its nested event loop. The guard
    // then turns null, and w must give up its pointer, or it would delete the same object again.
    QPointer<QDialog> guard(d);
    const int result = d->exec();
    if (!guard) {
        (void)w.release();
        return std::nullopt;
    }
    if (result != QDialog::Accepted)
        return std::nullopt;
    const app::TTarafHesabValue& th = picked->selectedParty();
    // Accepted without a selected kind from SK_GuyCode to Sk_Sahamdaran gives the empty pair,
    // which partyClick answers with a message, unlike a cancel.
    if (th.TH_SelectedKind < app::SK_GuyCode || th.TH_SelectedKind > app::Sk_Sahamdaran)
        return std::pair{QString(), QString()};
    return std::pair{th.TH_Dem_AccCode, th.TH_Name};
}

} // namespace

TFSearchFactor::TFSearchFactor(QWidget* owner, db::Connection& server)
    : QDialog(owner), m_server(server)
{
    setObjectName(QStringLiteral("FSearchFactor"));
    setWindowTitle(SearchFactorTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    // Set as a default member value, so a caller can replace it after construction and before the
    // button is used.
    pickParty = registeredPartyPicker;

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setLayoutDirection(Qt::LeftToRight);
    CheckBox1 = new QCheckBox(QStringLiteral("جستجوی شماره توالی"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("شماره توالی :"), this));
    top->addWidget(Edit1);
    top->addWidget(CheckBox1);

    PanelSearch = new QWidget(this);
    PanelSearch->setObjectName(QStringLiteral("PanelSearch"));
    PanelSearch->setEnabled(false);
    auto* g = new QGridLayout(PanelSearch);
    Az_date = dateBox(PanelSearch, "Az_date");
    Ta_Date = dateBox(PanelSearch, "Ta_Date");
    BE_GCode = new QLineEdit(PanelSearch);
    BE_GCode->setObjectName(QStringLiteral("BE_GCode"));
    BE_GCode->setReadOnly(true);
    BE_GCode->setToolTip(QStringLiteral("F2"));
    BtnParty = new QPushButton(QStringLiteral("+"), PanelSearch);
    BtnParty->setObjectName(QStringLiteral("BtnParty"));
    Cx_GName = new QLineEdit(PanelSearch);
    Cx_GName->setObjectName(QStringLiteral("Cx_GName"));
    Cx_GName->setReadOnly(true);
    BtnCompute = new QPushButton(QStringLiteral("محاسبه مقادیر   F5"), PanelSearch);
    BtnCompute->setObjectName(QStringLiteral("BtnCompute"));
    BtnFilter = new QPushButton(QStringLiteral("فيلتر"), PanelSearch);
    BtnFilter->setObjectName(QStringLiteral("BtnFilter"));
    BtnFilter->setToolTip(QStringLiteral("فيلتر گذاري = F6"));
    g->addWidget(new QLabel(QStringLiteral("از تاریخ :"), PanelSearch), 0, 0);
    g->addWidget(Az_date, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("تا تاریخ :"), PanelSearch), 0, 2);
    g->addWidget(Ta_Date, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("کد طرف حساب :"), PanelSearch), 1, 0);
    g->addWidget(BE_GCode, 1, 1);
    g->addWidget(BtnParty, 1, 2);
    g->addWidget(Cx_GName, 1, 3);
    g->addWidget(BtnCompute, 2, 0, 1, 2);
    g->addWidget(BtnFilter, 2, 2, 1, 2);

    MSRep = new QTableWidget(0, SearchColumnCount, this);
    MSRep->setObjectName(QStringLiteral("MSRep"));
    MSRep->setHorizontalHeaderLabels({QStringLiteral("ش.توالی"), QStringLiteral("تاريخ"),
                                      QStringLiteral("جمع تخفيف"), QStringLiteral("جمع فروش"),
                                      QStringLiteral("جمع کل"), QStringLiteral("کسورات"),
                                      QStringLiteral("اضافات"), QStringLiteral("مالیات")});
    // The hidden columns are still filled by Compute, so showing one takes no more than dropping
    // it from this list.
    for (int c : {SearchColKosorat, SearchColEzafat, SearchColTax})
        MSRep->setColumnHidden(c, true);
    MSRep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSRep->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSRep->setSelectionMode(QAbstractItemView::SingleSelection);
    MSRep->horizontalHeader()->setSectionResizeMode(SearchColDate, QHeaderView::Stretch);

    BtnOk = new QPushButton(QStringLiteral("تأييد       Ctrl+S"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("انصراف     Esc"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // of them. Here Enter belongs to the event filter.
    for (QPushButton* b : {BtnOk, BtnCancel, BtnCompute, BtnFilter, BtnParty})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(PanelSearch);
    v->addWidget(MSRep, 1);
    v->addLayout(buttons);

    // One input is live at a time: the filter panel when ticked, the typed number when not. The
    // signal does not fire for the initial state, which is why PanelSearch is disabled by hand
    // above.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        PanelSearch->setEnabled(on);
        Edit1->setEnabled(!on);
    });
    connect(BtnCompute, &QPushButton::clicked, this, &TFSearchFactor::Compute);
    connect(BtnFilter, &QPushButton::clicked, this, &TFSearchFactor::FilterReset);
    connect(BtnParty, &QPushButton::clicked, this, &TFSearchFactor::partyClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFSearchFactor::Confirm);
    // The code 2 is neither Accepted (1) nor Rejected (0), so callers should test for Accepted
    // rather than compare with Rejected.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(MSRep, &QTableWidget::cellDoubleClicked, this, &TFSearchFactor::Confirm);
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Az_date),
                       static_cast<QWidget*>(Ta_Date), static_cast<QWidget*>(MSRep)})
        w->installEventFilter(this);
    resize(560, 420);
}

void TFSearchFactor::Compute()
{
    const QString party = BE_GCode->text().trimmed();
    try {
        // Emptied before the query, so after a failed call the old rows are gone from both the
        // list and the grid, and Confirm cannot pick one of them.
        m_rows.clear();
        // The call asks for sales in general; rows of other kinds are dropped here, so m_rows
        // holds retail invoices alone.
        for (const database::RepFactorRow& r : database::usp_RepFactor(
                 m_server, database::RF_Sale, dateOf(Az_date), dateOf(Ta_Date), party))
            if (r.kind == database::RepFactorKindText::Retail)
                m_rows.append(r);
    } catch (const db::DbError& e) {
        app::LogFormError(objectName(), e.message());
        ShowInfoMessage(e.message());
    }
    MSRep->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const database::RepFactorRow& r = m_rows[i];
        const auto cell = [&](int c, const QString& t) {
            // The table owns its items and deletes the one being replaced, so repeated runs do not
            // pile up cells.
            MSRep->setItem(i, c, new QTableWidgetItem(t));
        };
        cell(SearchColNuFactor, QString::number(r.NuFactor));
        cell(SearchColDate, r.ShDate);
        cell(SearchColTakhfif, r.SumTakhfif.toString());
        cell(SearchColPrice, r.SumPrice.toString());
        cell(SearchColMande, r.Mande().toString());
        cell(SearchColKosorat, r.Kosorat.toString());
        cell(SearchColEzafat, r.Ezafat.toString());
        cell(SearchColTax, r.Sum_Tax.toString());
    }
    // The last row becomes current, so Enter straight after a search confirms it: with 3 rows that
    // is row 2.
    if (!m_rows.isEmpty())
        MSRep->setCurrentCell(int(m_rows.size()) - 1, SearchColNuFactor);
    MSRep->setFocus();
}

// Clears the date range and the party, then runs the search again so that the grid matches the
// emptied boxes.
void TFSearchFactor::FilterReset()
{
    Az_date->setText(SearchFactorTexts::EmptyDate);
    Ta_Date->setText(SearchFactorTexts::EmptyDate);
    BE_GCode->clear();
    Cx_GName->clear();
    Compute();
}

void TFSearchFactor::partyClick()
{
    // A cancel removes an earlier party too, so it doubles as the way to drop the party filter.
    // The grid keeps its rows until the next Compute.
    const auto chosen = pickParty ? pickParty(this) : std::nullopt;
    if (!chosen) {
        BE_GCode->clear();
        Cx_GName->clear();
    } else if (chosen->first.isEmpty()) {
        ShowInfoMessage(SearchFactorTexts::NoParties);
        BE_GCode->clear();
        Cx_GName->clear();
    } else {
        BE_GCode->setText(chosen->first);
        Cx_GName->setText(chosen->second);
    }
    MSRep->setFocus();
}

void TFSearchFactor::Confirm()
{
    // In list mode Edit1 is overwritten from the current row, or emptied when there is none; a
    // typed number is left as it is. The dialog accepts in both cases, so the caller has to expect
    // an empty text.
    if (CheckBox1->isChecked()) {
        const int r = MSRep->currentRow();
        Edit1->setText(r >= 0 && r < m_rows.size() ? QString::number(m_rows[r].NuFactor)
                                                   : QString());
    }
    accept();
}

bool TFSearchFactor::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (watched == Az_date || watched == Ta_Date)) {
        // The from-date from its fourth character on, the to-date from its third.
        auto* box = static_cast<QLineEdit*>(watched);
        const int from = watched == Az_date ? 3 : 2;
        // Delayed to the next pass of the event loop, because the line edit sets its own cursor
        // and selection while it takes the focus. In "1300/00/00" the from-date then has "0/00/00"
        // selected and the to-date "00/00/00"; the length passed is too long on purpose-free
        // grounds, as Qt stops at the end of the text.
        QTimer::singleShot(0, box,
                           [box, from] { box->setSelection(from, int(box->text().size())); });
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, e);
    // Enter walks through the filter: from-date to to-date, then the search. In Edit1 and the grid
    // it confirms.
    if (watched == Az_date)
        Ta_Date->setFocus();
    else if (watched == Ta_Date)
        Compute();
    else
        Confirm();
    // Consumes the key, so that neither the watched widget nor the dialog handles the same Enter
    // again.
    return true;
}

void TFSearchFactor::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_S && e->modifiers() == Qt::ControlModifier) {
        Confirm();
        return;
    }
    // Caught before QDialog sees it, as the base class would reject with 0 where BtnCancel gives
    // 2.
    if (e->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::retail::ui
