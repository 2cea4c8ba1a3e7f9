/*
 * Shows the dispatch notes of one invoice line in a grid and lets the user add, delete or copy one
 * through entry boxes. The caller sets the key fields and the requested quantity, then calls
 * initFrom; every read and write goes through key(). m_notes mirrors the grid, row r of one being
 * entry r of the other. Each successful write ends in initFrom, which reloads both, sums the
 * quantities into EdSelected and resets the boxes. CreateNote reads that label back as the amount
 * already entered, so it has to be current before the next note is checked.
 */
#include "documents/ui/UHavaleErsalKala.h"

#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "documents/ui/TrackingDialog.h"
#include "platform/station/ErrorLog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// No threshold is given, so the info line CreateNote writes is on unless logging rules turn it
// off.
Q_LOGGING_CATEGORY(lcDispatch, "tavrik.documents.dispatch")

namespace tavrik::documents::ui {

// Only builds the widgets and wires them; nothing is read from the database here, so the list
// stays empty until initFrom runs.
TFHavaleErsalKala::TFHavaleErsalKala(QWidget* owner, db::Connection& year)
    : QDialog(owner), m_year(year)
{
    setObjectName(QStringLiteral("FHavaleErsalKala"));
    setWindowTitle(QStringLiteral("ايجاد و اصلاح"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(640);
    auto* top = new QVBoxLayout(this);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // The filter makes Enter walk from box to box. It finds a box by its pointer, so a box
        // added here also needs a place in the order list of eventFilter.
        e->installEventFilter(this);
        return e;
    };
    auto* info = new QFormLayout;
    LAnbarName = label("LAnbarName");
    LKalaName = label("LKalaName");
    EdRequest = label("EdRequest");
    EdSelected = label("EdSelected");
    info->addRow(QStringLiteral("نــــــــــــــام انبار :"), LAnbarName);
    info->addRow(QStringLiteral("نـــــــــــــام کالا :"), LKalaName);
    info->addRow(QStringLiteral("تعداد مورد درخواست :"), EdRequest);
    info->addRow(QStringLiteral("تـــعداد وارد شده : "), EdSelected);
    top->addLayout(info);
    auto* form = new QFormLayout;
    E_date = edit("E_date");
    // The mask fixes the text at ten positions with underscores for blanks. showEvent and
    // eventFilter select by position and depend on that: characters 5 to 9 are the month, the
    // slash and the day.
    E_date->setInputMask(QStringLiteral("9999/99/99;_"));
    E_date->setLayoutDirection(Qt::LeftToRight);
    edtNuBarName = edit("edtNuBarName");
    edtDriverTel = edit("edtDriverTel");
    E_Driver = edit("E_Driver");
    E_CarNu = edit("E_CarNu");
    edtBaskool = edit("edtBaskool");
    E_CarName = edit("E_CarName");
    edtOther = edit("edtOther");
    E_Desc = edit("E_Desc");
    CxQuantity = new tavrik::ui::NumberEdit(this);
    CxQuantity->setObjectName(QStringLiteral("CxQuantity"));
    // Not made by the edit helper, so the filter has to be installed by hand; without it Enter in
    // this box would not create the note.
    CxQuantity->installEventFilter(this);
    form->addRow(QStringLiteral("تاريخ ارسال :"), E_date);
    form->addRow(QStringLiteral("شماره بارنامه :"), edtNuBarName);
    form->addRow(QStringLiteral("تلفن راننده :"), edtDriverTel);
    form->addRow(QStringLiteral("نام راننده :"), E_Driver);
    form->addRow(QStringLiteral("شماره ماشين:"), E_CarNu);
    form->addRow(QStringLiteral("قبض باسکول :"), edtBaskool);
    form->addRow(QStringLiteral("نام ماشين :"), E_CarName);
    form->addRow(QStringLiteral("سایر مشخصات :"), edtOther);
    form->addRow(QStringLiteral("شرح ارسال :"), E_Desc);
    form->addRow(QStringLiteral("تعداد کالا  :"), CxQuantity);
    top->addLayout(form);
    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Auto-default buttons in a QDialog can be pressed by Enter, for instance one typed in the
        // grid, which eventFilter does not handle itself.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    BtnCreate = button("BtnCreate", QStringLiteral("ايجاد"));
    BtnDelete = button("BtnDelete", QStringLiteral("F3 = حذف آيتم کالا"));
    BtnCopy = button("BtnCopy", QStringLiteral("F4 = اصلاح آيتم انتخابي"));
    // Copying a note is F4 on the list, as its caption says; the button itself stays out of sight.
    BtnCopy->setVisible(false);
    top->addLayout(bar);
    top->addWidget(new QLabel(QStringLiteral("لیست حواله ها"), this));
    // The column order has to match the cells array in initFrom.
    Grid = new QTableWidget(0, 6, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("ردیف"), QStringLiteral("تعداد کالا"),
                                     QStringLiteral("تاریخ ارسال"), QStringLiteral("نام راننده"),
                                     QStringLiteral("شماره ماشین"), QStringLiteral("شرح")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->installEventFilter(this);
    top->addWidget(Grid, 1);
    auto* ok = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("تاييد"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("انصراف"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* b : {BtnOk, BtnCancel}) {
        b->setAutoDefault(false);
        ok->addWidget(b);
    }
    top->addLayout(ok);
    connect(BtnCreate, &QPushButton::clicked, this, &TFHavaleErsalKala::CreateNote);
    connect(BtnDelete, &QPushButton::clicked, this, &TFHavaleErsalKala::DeleteNote);
    connect(BtnCopy, &QPushButton::clicked, this, &TFHavaleErsalKala::CopyNote);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Neither button touches the database: notes were stored or removed as the user went along, so
    // cancelling undoes nothing.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Built afresh from the public fields at each call. After changing them, call initFrom before
// anything else, or DeleteNote would combine an autoId from the old line with the key of the new
// one.
DispatchKey TFHavaleErsalKala::key() const
{
    return {TmpFactorId, TmpDetailRowID, Selected_ACode, Selected_KCode};
}

// CreateNote checks against m_requested; the label is for display only.
void TFHavaleErsalKala::setRequested(Quantity q)
{
    m_requested = q;
    EdRequest->setText(q.toString());
}

void TFHavaleErsalKala::initFrom()
{
    try {
        m_notes = DispatchNotes(m_year, key());
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        // After a failed read the list is emptied, so the grid, sized from m_notes below, does not
        // go on showing rows of an earlier load.
        m_notes.clear();
    }
    Grid->setRowCount(int(m_notes.size()));
    for (int r = 0; r < m_notes.size(); ++r) {
        const DispatchNote& n = m_notes[r];
        const QString cells[6] = {
            QString::number(n.autoId), n.qty.toString(), n.date, n.driver, n.carNu, n.note};
        for (int c = 0; c < 6; ++c)
            Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    RefreshEditValue();
    ClearItem();
}

// Sums the loaded notes without asking the database: quantities of 4 and 3 put 7 in the label.
void TFHavaleErsalKala::RefreshEditValue()
{
    Quantity sum;
    for (const DispatchNote& n : m_notes)
        sum += n.qty;
    EdSelected->setText(sum.toString());
}

void TFHavaleErsalKala::ClearItem()
{
    // The cast gives the braced list a single pointer type. The date is left out because it gets
    // today's solar date instead of a blank.
    for (QLineEdit* e : {edtNuBarName, edtDriverTel, E_Driver, E_CarNu, edtBaskool, E_CarName,
                         edtOther, E_Desc, static_cast<QLineEdit*>(CxQuantity)})
        e->clear();
    E_date->setText(DateTimeToSolarText(Clock::today()));
    E_date->setFocus();
}

void TFHavaleErsalKala::CreateNote()
{
    DispatchNote n;
    n.date = E_date->text();
    n.waybill = edtNuBarName->text();
    n.driverTel = edtDriverTel->text();
    n.driver = E_Driver->text();
    n.carNu = E_CarNu->text();
    n.baskool = edtBaskool->text();
    n.carName = E_CarName->text();
    n.other = edtOther->text();
    n.note = E_Desc->text();
    n.qty = TypedQuantity(CxQuantity->text());
    // The total so far comes from the label. With 10 requested and notes of 4 and 3 listed, the
    // check receives the new note, 10 and 7.
    const DispatchCheck c = CheckDispatchNote(n, m_requested, TypedQuantity(EdSelected->text()));
    // An empty message means the note passed. Otherwise nothing is written and the focus moves to
    // the box concerned; a focus value not named below ends up at the quantity.
    if (!c.message.isEmpty()) {
        ShowInfoMessage(c.message);
        QWidget* f = c.focus == DispatchField::Date      ? static_cast<QWidget*>(E_date)
                     : c.focus == DispatchField::Waybill ? static_cast<QWidget*>(edtNuBarName)
                     : c.focus == DispatchField::Driver  ? static_cast<QWidget*>(E_Driver)
                     : c.focus == DispatchField::CarNu   ? static_cast<QWidget*>(E_CarNu)
                                                         : static_cast<QWidget*>(CxQuantity);
        f->setFocus();
        return;
    }
    try {
        AddDispatchNote(m_year, key(), n);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        // Leaving before initFrom keeps the typed values in the boxes, so the user can try again.
        return;
    }
    qCInfo(lcDispatch).noquote() << "note" << Selected_KCode << "qty" << n.qty.toString();
    // Reloading brings in the stored note with its autoId, which DeleteNote needs, and updates the
    // total for the next check.
    initFrom();
}

void TFHavaleErsalKala::DeleteNote()
{
    const int r = Grid->currentRow();
    // currentRow is -1 when no cell is current, so an empty list or a missing selection ends here
    // quietly.
    if (r < 0 || r >= m_notes.size())
        return;
    if (ShowQuestionMessage(QStringLiteral("آيا مطمئن به حذف اين حواله ارسال کالا  هستيد؟")) !=
        mrYes)
        return;
    try {
        DeleteDispatchNote(m_year, key(), m_notes[r].autoId);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    initFrom();
}

// Only fills entry boxes from the current row; nothing is written and the row stays. Creating
// afterwards adds a further note, checked against a total that still includes the copied one.
void TFHavaleErsalKala::CopyNote()
{
    const int r = Grid->currentRow();
    if (r < 0 || r >= m_notes.size())
        return;
    const DispatchNote& n = m_notes[r];
    E_date->setText(n.date);
    E_Driver->setText(n.driver);
    edtBaskool->setText(n.baskool);
    E_CarName->setText(n.carName);
    edtNuBarName->setText(n.waybill);
    edtDriverTel->setText(n.driverTel);
    edtOther->setText(n.other);
    E_Desc->setText(n.note);
    CxQuantity->setText(n.qty.toString());
}

void TFHavaleErsalKala::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    E_date->setFocus();
    // Marks five characters from position 5: in 1403/07/15 that is 07/15, so typing replaces month
    // and day and keeps the year. The zero timer lets pending focus handling finish first, as it
    // may set a selection of its own.
    QTimer::singleShot(0, this, [this] { E_date->setSelection(5, 5); });
}

bool TFHavaleErsalKala::eventFilter(QObject* o, QEvent* e)
{
    // The filter runs before the box handles its focus event, so the selection waits for the event
    // loop. The event itself is passed on.
    if (e->type() == QEvent::FocusIn && o == E_date)
        QTimer::singleShot(0, this, [this] { E_date->setSelection(5, 5); });
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // F3 and F4 work only while the grid has the focus; in the entry boxes they pass through.
    if (o == Grid && k->key() == Qt::Key_F3) {
        DeleteNote();
        return true;
    }
    if (o == Grid && k->key() == Qt::Key_F4) {
        CopyNote();
        return true;
    }
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return QDialog::eventFilter(o, e);
    // The order in which Enter moves the focus. CxQuantity must stay last: it creates the note
    // instead of stepping on, which keeps at + 1 inside the list. Enter in E_date, index 0, goes
    // to edtNuBarName, index 1.
    const QList<QWidget*> order = {E_date,     edtNuBarName, edtDriverTel, E_Driver, E_CarNu,
                                   edtBaskool, E_CarName,    edtOther,     E_Desc,   CxQuantity};
    // The cast pointer is only compared. The grid is not in the list and gives -1, so its Enter
    // goes on to the default handling.
    const qsizetype at = order.indexOf(static_cast<QWidget*>(o));
    if (at < 0)
        return QDialog::eventFilter(o, e);
    if (o == CxQuantity)
        CreateNote();
    else
        order[at + 1]->setFocus();
    return true;
}

} // namespace tavrik::documents::ui
