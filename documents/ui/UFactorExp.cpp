/*
 * Adds, edits and deletes the batch rows of one document line and closes itself once they cover
 * the requested quantity. Changes go through store(); after a stored one refresh() reads the rows
 * back and totals them, and afterChange() compares that total with EdRequest. Grid rows and list
 * entries share their index: m_rows goes with m_rowsData, TvStock with m_stockData. On the
 * new-batch page AutoId_Selected_Date decides what the create button does, 0 adding a batch and a
 * row's id updating that row. The request, the goods codes and the context have to be set before
 * activate() runs, since it shows and logs them and reads the store.
 */
#include "documents/ui/UFactorExp.h"

#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "documents/ui/USelectColor_Exp.h"
#include "platform/ui/widgets/MaskedDateEdit.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFactorExp, "tavrik.documents.tracking.exp")

namespace tavrik::documents::ui {

namespace {

// The item has no owner until QTableWidget::setItem takes it, so hand each result to a table and
// do not delete it.
QTableWidgetItem* cell(const QString& t)
{
    auto* i = new QTableWidgetItem(t);
    i->setTextAlignment(Qt::AlignCenter);
    return i;
}

// An invalid date gives empty text, which leaves the cell or label blank; 5 March 2024 gives
// 2024/03/05.
QString gregorian(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

} // namespace

TFFactorExp::TFFactorExp(QWidget* owner, db::Connection& year) : TrackingDialog(owner, year)
{
    setObjectName(QStringLiteral("TFFactorExp"));
    setWindowTitle(QStringLiteral("ايجاد و انتخاب تاريخ انقضاي کالا"));
    PageControl = new QStackedWidget(this);
    // The order of these two calls fixes the page indexes that activate() passes to
    // setCurrentIndex: 0 for the new-batch page, 1 for the pick page.
    PageControl->addWidget(newPage());
    PageControl->addWidget(pickPage());
    auto* v = new QVBoxLayout(this);
    auto* names = new QLabel(this);
    names->setObjectName(QStringLiteral("LNames"));
    v->addWidget(names);
    auto* top = new QHBoxLayout;
    // The widget's object name is EdRequest, but the member has to be called EdRequestLabel
    // because EdRequest is already the requested quantity.
    EdRequestLabel = new QLabel(this);
    EdRequestLabel->setObjectName(QStringLiteral("EdRequest"));
    EdSelected = new QLabel(this);
    EdSelected->setObjectName(QStringLiteral("EdSelected"));
    top->addWidget(new QLabel(QStringLiteral("تعداد مورد درخواست :"), this));
    top->addWidget(EdRequestLabel);
    top->addWidget(new QLabel(QStringLiteral("تـــعداد وارد شده : "), this));
    top->addWidget(EdSelected);
    top->addStretch();
    v->addLayout(top);
    v->addWidget(PageControl);
    v->addWidget(new QLabel(QStringLiteral("سري هاي انتخاب شده"), this));
    // The first two columns are the F4 and F3 command columns, which refresh() fills with blank
    // cells; the batch data starts at column 2. Adding or moving a column here means changing the
    // indexes in refresh() too.
    QTableWidget* rows = makeRowsGrid(
        {QStringLiteral("F4 = اصلاح آيتم انتخابي"), QStringLiteral("F3 = حذف آيتم کالا"),
         QStringLiteral("شماره توليد"), QStringLiteral("تاريخ توليد"),
         QStringLiteral("تاريخ انقضا"), QStringLiteral("توضيح کالا"), QStringLiteral("تعداد ")},
        QStringLiteral("F4 = اصلاح آيتم انتخابي"), QStringLiteral("F3 = حذف آيتم کالا"));
    rows->setObjectName(QStringLiteral("TvSelected"));
    connect(rows, &QTableWidget::cellDoubleClicked, this, [this] { editRow(); });
    v->addWidget(rows, 1);
    m_ok = new QPushButton(QStringLiteral("تاييد  Ctrl+S"), this);
    m_ok->setObjectName(QStringLiteral("BtnOk"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter in a field could
    // then press it. Enter is used here to move between fields.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFFactorExp::OkPath);
    v->addWidget(m_ok, 0, Qt::AlignLeft);
    resize(820, 560);
}

QWidget* TFFactorExp::newPage()
{
    // The dialog is the parent just until PageControl->addWidget moves the page into the stack.
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("TbNewExp"));
    auto* f = new QFormLayout(p);
    f->addRow(new QLabel(QStringLiteral("ورود اطلاعات مربوط به سري ساخت کالا "), p));
    CxBatchNo = new QLineEdit(p);
    CxBatchNo->setObjectName(QStringLiteral("CxBatchNo"));
    CxBatchNo->setLayoutDirection(Qt::LeftToRight);
    cxManuShDate = new tavrik::ui::MaskedDateEdit(p);
    cxManuShDate->setObjectName(QStringLiteral("cxManuShDate"));
    CxExpShDate = new tavrik::ui::MaskedDateEdit(p);
    CxExpShDate->setObjectName(QStringLiteral("CxExpShDate"));
    CxQuantity = new tavrik::ui::NumberEdit(p);
    CxQuantity->setObjectName(QStringLiteral("CxQuantity"));
    cxNote = new QLineEdit(p);
    cxNote->setObjectName(QStringLiteral("cxNote"));
    // These fields get their Enter, Up and F6 handling from eventFilter(); a field left out of
    // this list would lose it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{CxBatchNo, cxManuShDate, CxExpShDate, CxQuantity, cxNote})
        w->installEventFilter(this);
    f->addRow(QStringLiteral("شماره تـــــــوليد كالا :"), CxBatchNo);
    f->addRow(QStringLiteral("تاريخ توليـد شمسي :"), cxManuShDate);
    f->addRow(QStringLiteral("تاريخ انقضا شمسي :"), CxExpShDate);
    f->addRow(QStringLiteral("تعداد کالا  :"), CxQuantity);
    f->addRow(QStringLiteral("توضيــــــــح کالا  (F6):"), cxNote);
    auto* h = new QHBoxLayout;
    BtnCreate = new QPushButton(QStringLiteral("ايجاد"), p);
    BtnCreate->setObjectName(QStringLiteral("BtnCreate"));
    BtnReset = new QPushButton(QStringLiteral("انصراف"), p);
    BtnReset->setObjectName(QStringLiteral("BtnReset"));
    BtnCreate->setAutoDefault(false);
    BtnReset->setAutoDefault(false);
    connect(BtnCreate, &QPushButton::clicked, this, &TFFactorExp::BtnCreateClick);
    connect(BtnReset, &QPushButton::clicked, this, &TFFactorExp::ResetEntry);
    h->addWidget(BtnCreate);
    h->addWidget(BtnReset);
    h->addStretch();
    f->addRow(h);
    // The production date today, the expiry twelve months on.
    const QDate today = QDate::currentDate();
    // The twelve months are added to the Gregorian date and the result is then turned into solar
    // text. QDate::addMonths falls back to the month's last day, so 29 February 2024 gives 28
    // February 2025. The dates are set once, when the page is built.
    cxManuShDate->setText(DateTimeToSolarText(today));
    CxExpShDate->setText(DateTimeToSolarText(today.addMonths(12)));
    return p;
}

QWidget* TFFactorExp::pickPage()
{
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("TbSelectExp"));
    auto* v = new QVBoxLayout(p);
    auto* h = new QHBoxLayout;
    cxTextEdit2 = new QLineEdit(p);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->setLayoutDirection(Qt::LeftToRight);
    cxDateEdit2 = new tavrik::ui::MaskedDateEdit(p);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->clear();
    cxTextEdit2->installEventFilter(this);
    cxDateEdit2->installEventFilter(this);
    h->addWidget(new QLabel(QStringLiteral("شماره توليـد :"), p));
    h->addWidget(cxTextEdit2);
    h->addWidget(new QLabel(QStringLiteral("تاريخ انقضاء :"), p));
    h->addWidget(cxDateEdit2);
    v->addLayout(h);
    v->addWidget(new QLabel(QStringLiteral("سري ساخت هاي تعريف شده براي کالا"), p));
    TvStock = new QTableWidget(0, 4, p);
    TvStock->setObjectName(QStringLiteral("TvStock"));
    TvStock->setHorizontalHeaderLabels(
        {QStringLiteral("شماره توليد"), QStringLiteral("تاريخ توليد"),
         QStringLiteral("تاريخ انقضاء"), QStringLiteral("موجودي کالا در تاريخ")});
    TvStock->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TvStock->setSelectionBehavior(QAbstractItemView::SelectRows);
    TvStock->setSelectionMode(QAbstractItemView::SingleSelection);
    TvStock->verticalHeader()->hide();
    TvStock->horizontalHeader()->setStretchLastSection(true);
    TvStock->installEventFilter(this);
    connect(TvStock, &QTableWidget::cellDoubleClicked, this, [this] { PickStockRow(); });
    v->addWidget(TvStock, 1);
    // The search boxes find a batch by its number or its expiry date as they are typed.
    connect(cxTextEdit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The number has to match in full, so typing 12 does not find 123. The loop goes on after
        // a match, so among equal numbers the last row becomes current; with no match the current
        // row stays.
        for (int i = 0; i < m_stockData.size(); ++i)
            if (m_stockData.at(i).BatchNo == t.trimmed())
                TvStock->setCurrentCell(i, 0);
    });
    connect(cxDateEdit2, &QLineEdit::textEdited, this, [this] {
        // The typed text goes through westernDate, the same conversion BtnCreateClick applies
        // before storing, so that it can be compared with Exp_ShDate as plain text.
        const QString t = tavrik::ui::MaskedDateEdit::westernDate(cxDateEdit2->text());
        for (int i = 0; i < m_stockData.size(); ++i)
            if (m_stockData.at(i).Exp_ShDate == t)
                TvStock->setCurrentCell(i, 0);
    });
    return p;
}

void TFFactorExp::activate()
{
    // A page asked for through m_requestedPage wins; Default leaves `page` as the caller or the
    // class set it. This has to be settled first, because refresh() and editRow() also branch on
    // `page`.
    if (m_requestedPage != app::TrackingArgs::Page::Default)
        page = m_requestedPage == app::TrackingArgs::Page::New ? TrackingPage::New
                                                               : TrackingPage::Pick;
    PageControl->setCurrentIndex(page == TrackingPage::New ? 0 : 1);
    EdRequestLabel->setText(quantityText(EdRequest));
    if (page == TrackingPage::New) {
        // The greatest batch number is offered as a starting point and selected, so the first key
        // typed replaces it and Enter accepts it.
        CxBatchNo->setText(store().GreatestBatchNo());
        CxBatchNo->selectAll();
        CxBatchNo->setFocus();
    } else {
        fillStock();
        cxDateEdit2->setFocus();
    }
    qCInfo(lcFactorExp).noquote() << "shown" << (page == TrackingPage::New ? "new" : "pick")
                                  << Selected_KCode << EdRequest.toString();
    TrackingDialog::activate();
}

// Rebuilds the stock grid from the store. m_stockData is replaced as a whole, so a reference into
// it does not survive this call; PickStockRow() works on a copy for that reason.
void TFFactorExp::fillStock()
{
    m_stockData = store().StockBatches();
    TvStock->setRowCount(int(m_stockData.size()));
    for (int i = 0; i < m_stockData.size(); ++i) {
        const ExpRow& r = m_stockData.at(i);
        TvStock->setItem(i, 0, cell(r.BatchNo));
        // The solar date is preferred; a batch stored without one shows its Gregorian date
        // instead, so the cell is blank just when both are missing.
        TvStock->setItem(i, 1,
                         cell(r.Manu_Shdate.isEmpty() ? gregorian(r.Manu_Date) : r.Manu_Shdate));
        TvStock->setItem(i, 2, cell(r.Exp_ShDate.isEmpty() ? gregorian(r.Exp_Date) : r.Exp_ShDate));
        TvStock->setItem(i, 3, cell(r.Mojodi.toString()));
    }
    // The first row is chosen when none is current; otherwise a refill after a pick keeps the
    // user's place in the list.
    if (!m_stockData.isEmpty() && TvStock->currentRow() < 0)
        TvStock->setCurrentCell(0, 0);
}

// Reads the line's batch rows again, redraws them and returns their sum, which callers hand to
// afterChange(). Rows of 3 and 4.5 give 7.5, and no rows give zero. m_rowsData is replaced here,
// so keep copies of rows across the call. On the pick page the stock list is reloaded as well.
Quantity TFFactorExp::refresh()
{
    m_rowsData = store().ExpRows();
    m_rows->setRowCount(int(m_rowsData.size()));
    Quantity total;
    for (int i = 0; i < m_rowsData.size(); ++i) {
        const ExpRow& r = m_rowsData.at(i);
        total += r.Qty;
        m_rows->setItem(i, 0, cell(QString()));
        m_rows->setItem(i, 1, cell(QString()));
        m_rows->setItem(i, 2, cell(r.BatchNo));
        m_rows->setItem(i, 3, cell(r.Manu_Shdate));
        m_rows->setItem(i, 4, cell(r.Exp_ShDate));
        m_rows->setItem(i, 5, cell(r.Exp_Note));
        m_rows->setItem(i, 6, cell(quantityText(r.Qty)));
    }
    EdSelected->setText(quantityText(total));
    if (page == TrackingPage::Pick)
        fillStock();
    return total;
}

// After every change: complete closes with OK, too much is said.
namespace {
void afterChange(TFFactorExp* d, Quantity total, Quantity request)
{
    // With a request of 10, a total of 8 that is not complete does nothing and the dialog stays
    // open for more batches; a total of 12 that is not complete brings the message and also leaves
    // it open, so the user can correct a row.
    if (TrackingComplete(total, request))
        d->done(QDialog::Accepted);
    else if (total > request)
        ShowInfoMessage(TrackingTexts::ExpTooMuch);
}
} // namespace

// Handed to the store as a callback, so the store decides whether the question comes up at all. An
// answer other than yes or no, such as closing the box, counts as Cancel.
BatchMerge TFFactorExp::askMerge()
{
    const int a =
        ShowQuestionMessage(TrackingTexts::BatchQuestion, mtConfirmation, mbYes | mbNo | mbCancel);
    return a == mrYes ? BatchMerge::Add : a == mrNo ? BatchMerge::Replace : BatchMerge::Cancel;
}

// Puts the cursor where the store's StepResult says input is needed. A value without a case leaves
// the focus where it is.
void TFFactorExp::focusEntry(EntryFocus f)
{
    switch (f) {
    case EntryFocus::BatchNo:
        CxBatchNo->setFocus();
        CxBatchNo->selectAll();
        break;
    case EntryFocus::Quantity:
        CxQuantity->setFocus();
        break;
    case EntryFocus::ManuDate:
        cxManuShDate->setFocus();
        break;
    case EntryFocus::ExpDate:
        CxExpShDate->setFocus();
        break;
    case EntryFocus::Search:
        cxTextEdit2->setFocus();
        break;
    default:
        break;
    }
}

// Collects the entry page into a BatchEntry and lets the store judge it. The StepResult flags are
// independent: `reset` clears the page, otherwise the focus goes to the field named, and `stored`
// alone decides whether the rows are read again and the total checked.
void TFFactorExp::BtnCreateClick()
{
    BatchEntry e;
    e.BatchNo = CxBatchNo->text();
    e.Manu_Shdate = tavrik::ui::MaskedDateEdit::westernDate(cxManuShDate->text());
    e.Exp_Shdate = tavrik::ui::MaskedDateEdit::westernDate(CxExpShDate->text());
    e.Qty = TypedQuantity(CxQuantity->text());
    e.Note = cxNote->text();
    const auto ask = [this] { return askMerge(); };
    // editRow() sets the id on this page and ResetEntry() puts it back to 0, so after a reset the
    // button adds a batch again.
    const StepResult r = AutoId_Selected_Date > 0
                             ? store().UpdateNewBatchRow(AutoId_Selected_Date, e, ask)
                             : store().AddNewBatch(e, ask);
    // Resetting comes before afterChange(), which may close the dialog or show a message. The
    // entry `e` holds its own copy of the texts, so the batch number can still be logged after the
    // box is cleared.
    if (r.reset)
        ResetEntry();
    else
        focusEntry(r.focus);
    if (r.stored) {
        qCInfo(lcFactorExp).noquote() << "batch stored" << e.BatchNo.trimmed();
        afterChange(this, refresh(), EdRequest);
    }
}

// Ends an update as well as an entry: the id returns to 0 and the button to its create caption.
// The two dates are left alone, so a following batch starts with the dates last used.
void TFFactorExp::ResetEntry()
{
    CxQuantity->setText(QStringLiteral("0"));
    CxBatchNo->clear();
    cxNote->clear();
    AutoId_Selected_Date = 0;
    BtnCreate->setText(QStringLiteral("ايجاد"));
    CxBatchNo->setFocus();
}

// Answers a copy, so the caller's row stays valid when refresh() replaces m_rowsData. With no
// current row QTableWidget gives -1, and the result is empty.
std::optional<ExpRow> TFFactorExp::currentRow()
{
    const int r = m_rows->currentRow();
    if (r < 0 || r >= m_rowsData.size())
        return std::nullopt;
    return m_rowsData.at(r);
}

void TFFactorExp::PickStockRow()
{
    const int i = TvStock->currentRow();
    if (i < 0 || i >= m_stockData.size()) {
        ShowInfoMessage(TrackingTexts::NoBatchesInStock);
        return;
    }
    const ExpRow stock = m_stockData.at(i);
    TFSelectColor_Exp d(this, m_year, context);
    d.setWindowTitle(QStringLiteral("مشخصات تاريخ انقضا هاي انتخاب شده"));
    d.showPage(TFSelectColor_Exp::TAB_DATE);
    d.L_CODE_A->setText(Selected_ACode);
    d.L_CODE_K->setText(Selected_KCode);
    d.L_MOJODY->setText(stock.Mojodi.toString());
    d.L_BatchNo->setText(stock.BatchNo);
    d.L_Manu_Date->setText(gregorian(stock.Manu_Date));
    d.L_Manu_ShDate->setText(stock.Manu_Shdate);
    d.L_Exp_Date->setText(gregorian(stock.Exp_Date));
    d.L_Exp_ShDate->setText(stock.Exp_ShDate);
    // Nothing has been written up to here, so cancelling leaves the rows as they were.
    if (d.exec() != QDialog::Accepted)
        return;
    const StepResult r = store().AddStockBatch(stock, d.batchQuantity(), d.cxTextEdit3->text(),
                                               [this] { return askMerge(); });
    if (r.stored) {
        qCInfo(lcFactorExp).noquote() << "batch picked" << stock.BatchNo;
        afterChange(this, refresh(), EdRequest);
    }
}

void TFFactorExp::editRow()
{
    const auto row = currentRow();
    if (!row)
        return;
    // An empty text means the change is allowed; otherwise the text is the reason to show. The
    // check comes before the id is set, so a refused row does not switch the entry page to
    // updating.
    if (const QString refused = CanChangeExpRow(m_year, context, row->BatchNo);
        !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return;
    }
    AutoId_Selected_Date = row->AutoId;
    // The new-batch page has no second dialog: the row is loaded into the entry fields, and
    // nothing is stored until BtnCreateClick() runs with the id set above.
    if (page == TrackingPage::New) {
        CxBatchNo->setText(row->BatchNo);
        cxManuShDate->setText(row->Manu_Shdate);
        CxExpShDate->setText(row->Exp_ShDate);
        CxQuantity->setText(row->Qty.toString());
        cxNote->setText(row->Exp_Note);
        BtnCreate->setText(QStringLiteral("اصلاح"));
        CxBatchNo->setFocus();
        return;
    }
    TFSelectColor_Exp d(this, m_year, context);
    d.setWindowTitle(QStringLiteral("مشخصات تاريخ انقضا هاي انتخاب شده"));
    d.showPage(TFSelectColor_Exp::TAB_DATE);
    d.L_CODE_A->setText(Selected_ACode);
    d.L_CODE_K->setText(Selected_KCode);
    // The stock figure is not taken from the line's row but looked up by batch number in the list
    // shown on this page.
    for (const ExpRow& s : m_stockData)
        if (s.BatchNo == row->BatchNo)
            d.L_MOJODY->setText(s.Mojodi.toString());
    d.L_BatchNo->setText(row->BatchNo);
    d.L_Manu_ShDate->setText(row->Manu_Shdate);
    d.L_Exp_ShDate->setText(row->Exp_ShDate);
    d.cxCurrencyEdit1->setText(row->Qty.toString());
    d.cxTextEdit3->setText(row->Exp_Note);
    if (d.exec() != QDialog::Accepted)
        return;
    // Only the quantity and the note come back from the dialog; the batch and its dates stay those
    // of the row, and no merge question is passed along.
    if (store().EditStockBatchRow(*row, d.batchQuantity(), d.cxTextEdit3->text()).stored)
        afterChange(this, refresh(), EdRequest);
}

void TFFactorExp::deleteRow()
{
    const auto row = currentRow();
    // The missing row is tested first, so the question is not asked with nothing selected.
    if (!row || ShowQuestionMessage(TrackingTexts::ExpDeleteQuestion) != mrYes)
        return;
    if (store().DeleteExpRow(*row)) {
        if (page == TrackingPage::New)
            CxBatchNo->setFocus();
        // A deletion can finish the job too: with a request of 10 and rows of 6, 4 and 2, removing
        // the 2 brings the total from 12 to 10.
        afterChange(this, refresh(), EdRequest);
    }
}

// Lets the dialog be worked from the keyboard. Returning true swallows the key, so Enter does not
// go on to the field or to QDialog's own handling; keys without a branch here go to the base
// class.
bool TFFactorExp::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (o == CxBatchNo && enter && !CxBatchNo->text().trimmed().isEmpty()) {
            CxQuantity->setFocus();
            CxQuantity->selectAll();
            return true;
        }
        if (o == CxBatchNo && key == Qt::Key_Up) {
            cxManuShDate->setFocus();
            return true;
        }
        if ((o == cxManuShDate || o == CxExpShDate) && enter) {
            const QString t =
                tavrik::ui::MaskedDateEdit::westernDate(static_cast<QLineEdit*>(o)->text());
            // A date that fails the check keeps the focus in its field; the message is shown and
            // the key is swallowed.
            if (!IsValidSolarDateText(t)) {
                ShowInfoMessage(TrackingTexts::BadSolarDate);
                return true;
            }
            CxQuantity->setFocus();
            CxQuantity->selectAll();
            return true;
        }
        if (o == CxQuantity && key == Qt::Key_Up) {
            CxBatchNo->setFocus();
            return true;
        }
        if (o == CxQuantity && key == Qt::Key_F6) {
            cxNote->setFocus();
            return true;
        }
        if (o == CxQuantity && enter) {
            // Enter on a zero quantity is swallowed without a message, so the cursor simply stays.
            // The create button has no such test and leaves the decision to the store.
            if (TypedQuantity(CxQuantity->text()) > Quantity())
                BtnCreateClick();
            return true;
        }
        if (o == cxNote && enter) {
            BtnCreateClick();
            return true;
        }
        // Down leads to the list from the number box only. From the date box it goes to the number
        // box, in the next branch, which is why this condition leaves that case out.
        if ((o == cxTextEdit2 || o == cxDateEdit2) &&
            (enter || key == Qt::Key_Left || (o == cxTextEdit2 && key == Qt::Key_Down))) {
            TvStock->setFocus();
            if (TvStock->currentRow() < 0 && TvStock->rowCount() > 0)
                TvStock->setCurrentCell(0, 0);
            return true;
        }
        if (o == cxDateEdit2 && key == Qt::Key_Down) {
            cxTextEdit2->setFocus();
            return true;
        }
        if (o == TvStock && enter) {
            PickStockRow();
            return true;
        }
    }
    return TrackingDialog::eventFilter(o, e);
}

void TFFactorExp::closeEvent(QCloseEvent* e)
{
    TrackingDialog::closeEvent(e);
}

} // namespace tavrik::documents::ui
