/*
 * Collects the serial numbers of one document line, one row for each piece, until their count
 * meets the requested quantity. Serials are entered on one page, by typing, generating or
 * importing from a workbook, or picked from stock on the other. Typed and bulk serials go through
 * BtnCreateClick and picked ones through AddStockSerial. Once the store reports a change,
 * afterChange reads the rows again and closes the dialog if the request is complete. The grids are
 * filled from m_rowsData and m_pickData with equal indexes, so a grid row number is also the index
 * into its list.
 */
#include "documents/ui/UFactorSerial.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "platform/win/ui/FileDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

Q_LOGGING_CATEGORY(lcFactorSerial, "tavrik.documents.tracking.serial")

namespace tavrik::documents::ui {

namespace {

// The item has no parent here; the grid that receives it through setItem takes ownership and
// deletes it.
QTableWidgetItem* serialCell(const QString& t)
{
    auto* i = new QTableWidgetItem(t);
    i->setTextAlignment(Qt::AlignCenter);
    return i;
}

} // namespace

// Builds the widgets without reading any rows. The lists and labels get their contents in
// activate, when the request and the page are known.
TFFactorSerial::TFFactorSerial(QWidget* owner, db::Connection& year) : TrackingDialog(owner, year)
{
    setObjectName(QStringLiteral("TFFactorSerial"));
    setWindowTitle(QStringLiteral("ايجاد و انتخاب سريال کالا"));
    PageControl = new QStackedWidget(this);
    // The order of insertion fixes the page indexes used by activate: 0 for new serials, 1 for
    // picking from stock.
    PageControl->addWidget(newPage());
    PageControl->addWidget(pickPage());
    auto* v = new QVBoxLayout(this);
    auto* names = new QLabel(this);
    names->setObjectName(QStringLiteral("LNames"));
    v->addWidget(names);
    auto* top = new QHBoxLayout;
    EdRequestLabel = new QLabel(this);
    EdRequestLabel->setObjectName(QStringLiteral("EdRequest"));
    EdSelectedR = new QLabel(this);
    EdSelectedR->setObjectName(QStringLiteral("EdSelectedR"));
    top->addWidget(new QLabel(QStringLiteral("تعداد مورد درخواست :"), this));
    top->addWidget(EdRequestLabel);
    top->addWidget(new QLabel(QStringLiteral("تـــعداد وارد شده : "), this));
    top->addWidget(EdSelectedR);
    top->addStretch();
    v->addLayout(top);
    v->addWidget(PageControl, 1);
    v->addWidget(new QLabel(QStringLiteral("سريالهاي انتخاب شده"), this));
    // The column order must match refresh: 0 and 1 stand under the F4 edit and F3 delete headings,
    // 2 is the serial, 3 and 4 are the start and end of the guarantee.
    QTableWidget* rows = makeRowsGrid(
        {QStringLiteral("F4 = اصلاح آيتم انتخابي"), QStringLiteral("F3 = حذف آيتم کالا"),
         QStringLiteral("سريال كالا"), QStringLiteral("تاريخ شروع گارانتي"),
         QStringLiteral("تاريخ پايان گارانتي")},
        QStringLiteral("F4 = اصلاح آيتم انتخابي"), QStringLiteral("F3 = حذف آيتم کالا"));
    rows->setObjectName(QStringLiteral("TvSelected"));
    connect(rows, &QTableWidget::cellDoubleClicked, this, [this] { editRow(); });
    v->addWidget(rows, 1);
    m_ok = new QPushButton(QStringLiteral("تاييد"), this);
    m_ok->setObjectName(QStringLiteral("BtnOk"));
    // Push buttons in a QDialog are auto-default, so Enter in an entry field could press one of
    // them. Here Enter moves between fields or stores a serial, so this is turned off for the push
    // buttons.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFFactorSerial::OkPath);
    v->addWidget(m_ok, 0, Qt::AlignLeft);
    // Held as a replaceable function, so ImportSerials does not depend on the file dialog itself.
    // An empty path means no file was chosen.
    chooseWorkbook = [this] {
        return win::ui::GetOpenFileName(this, QString(), QString(),
                                        QStringLiteral("Excel (*.xlsx)"));
    };
    resize(820, 560);
}

QWidget* TFFactorSerial::newPage()
{
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("TbNewSerial"));
    auto* f = new QFormLayout(p);
    cxBWar = new tavrik::ui::MaskedDateEdit(p);
    cxBWar->setObjectName(QStringLiteral("cxBWar"));
    CxEWar = new tavrik::ui::MaskedDateEdit(p);
    CxEWar->setObjectName(QStringLiteral("CxEWar"));
    CxSerialNu = new QLineEdit(p);
    CxSerialNu->setObjectName(QStringLiteral("CxSerialNu"));
    CxSerialNu->setLayoutDirection(Qt::LeftToRight);
    // The limit also holds for text set by code, so generated and imported serials pass through it
    // as well.
    CxSerialNu->setMaxLength(100);
    // Enter, F2 and F5 in these fields are handled in eventFilter, which tells the fields apart by
    // pointer.
    for (QWidget* w : std::initializer_list<QWidget*>{cxBWar, CxEWar, CxSerialNu})
        w->installEventFilter(this);
    f->addRow(QStringLiteral("شروع گـــارانتي كالا :"), cxBWar);
    f->addRow(QStringLiteral("پايان گــــــــارانتي كالا:"), CxEWar);
    f->addRow(QStringLiteral("شماره سريــــال كالا :"), CxSerialNu);
    auto* h = new QHBoxLayout;
    BtnCreate = new QPushButton(QStringLiteral("ايجاد"), p);
    BtnCreate->setObjectName(QStringLiteral("BtnCreate"));
    BtnReset = new QPushButton(QStringLiteral("انصراف"), p);
    BtnReset->setObjectName(QStringLiteral("BtnReset"));
    BtnGenerate = new QToolButton(p);
    BtnGenerate->setObjectName(QStringLiteral("BtnGenerate"));
    BtnGenerate->setText(QStringLiteral("F2"));
    BtnGenerate->setToolTip(QStringLiteral("توليد سريال كالا = F2"));
    BtnImport = new QToolButton(p);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    BtnImport->setText(QStringLiteral("F5"));
    BtnImport->setToolTip(QStringLiteral("فراخواني ليست سریال ها از فايل اکسل"));
    for (QPushButton* b : {BtnCreate, BtnReset})
        b->setAutoDefault(false);
    connect(BtnCreate, &QPushButton::clicked, this, &TFFactorSerial::BtnCreateClick);
    connect(BtnReset, &QPushButton::clicked, this, &TFFactorSerial::ResetEntry);
    connect(BtnGenerate, &QToolButton::clicked, this, &TFFactorSerial::GenerateSerials);
    connect(BtnImport, &QToolButton::clicked, this, &TFFactorSerial::ImportSerials);
    h->addWidget(BtnCreate);
    h->addWidget(BtnReset);
    h->addWidget(BtnGenerate);
    h->addWidget(BtnImport);
    h->addStretch();
    f->addRow(h);
    // The proposed guarantee runs 365 days from today, not one calendar year, so across a leap day
    // it ends one day before the same date of the next year.
    const QDate today = Clock::now().date();
    cxBWar->setText(DateTimeToSolarText(today));
    CxEWar->setText(DateTimeToSolarText(today.addDays(365)));
    return p;
}

QWidget* TFFactorSerial::pickPage()
{
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("TbSelectSerial"));
    auto* v = new QVBoxLayout(p);
    auto* h = new QHBoxLayout;
    cxTextEdit2 = new QLineEdit(p);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->setLayoutDirection(Qt::LeftToRight);
    cxTextEdit2->setMaxLength(100);
    cxTextEdit2->installEventFilter(this);
    EdSelectedH = new QLabel(p);
    EdSelectedH->setObjectName(QStringLiteral("EdSelectedH"));
    h->addWidget(new QLabel(QStringLiteral("شماره سريال :"), p));
    h->addWidget(cxTextEdit2);
    h->addWidget(new QLabel(QStringLiteral("تعداد انتخاب شده :"), p));
    h->addWidget(EdSelectedH);
    v->addLayout(h);
    v->addWidget(new QLabel(QStringLiteral("سريال هاي موجود از كالا"), p));
    TvStock = new QTableWidget(0, 3, p);
    TvStock->setObjectName(QStringLiteral("TvStock"));
    TvStock->setHorizontalHeaderLabels({QStringLiteral("سريال كالا"),
                                        QStringLiteral("شروع گارانتي"),
                                        QStringLiteral("پايان گارانتي")});
    TvStock->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TvStock->setSelectionBehavior(QAbstractItemView::SelectRows);
    TvStock->setSelectionMode(QAbstractItemView::SingleSelection);
    TvStock->verticalHeader()->hide();
    TvStock->horizontalHeader()->setStretchLastSection(true);
    TvStock->installEventFilter(this);
    // A double click and Enter both end in PickStockRow, which works on the grid's current row.
    connect(TvStock, &QTableWidget::cellDoubleClicked, this, [this] { PickStockRow(); });
    // More serials are read as the list is scrolled to its end.
    connect(TvStock->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Appending rows raises the scroll bar's maximum, so the next page is read only when the
        // user reaches the new end. m_pickEnd stops the reading once a short page has come back.
        if (!m_pickEnd && value == TvStock->verticalScrollBar()->maximum())
            fillPick(true);
    });
    // Each change of the search text starts the list again from its first page, including the
    // clear() after a successful pick.
    connect(cxTextEdit2, &QLineEdit::textChanged, this, [this] { fillPick(false); });
    v->addWidget(TvStock, 1);
    return p;
}

void TFFactorSerial::activate()
{
    // A page requested by the caller overrides the page already set; Default leaves that one as it
    // is.
    if (m_requestedPage != app::TrackingArgs::Page::Default)
        page = m_requestedPage == app::TrackingArgs::Page::New ? TrackingPage::New
                                                               : TrackingPage::Pick;
    PageControl->setCurrentIndex(page == TrackingPage::New ? 0 : 1);
    EdRequestLabel->setText(quantityText(EdRequest));
    if (page == TrackingPage::Pick) {
        fillPick(false);
        cxTextEdit2->setFocus();
    } else {
        CxSerialNu->setFocus();
    }
    qCInfo(lcFactorSerial).noquote() << "shown" << (page == TrackingPage::New ? "new" : "pick")
                                     << Selected_KCode << EdRequest.toString();
    const Quantity n = refresh();
    // The line may already have its full count on opening, and then the dialog accepts itself. The
    // call is queued so that activation finishes before the dialog closes. New serials for the
    // production form are the exception: there the dialog stays open even when complete.
    if (TrackingComplete(n, EdRequest) && !(CreateFromProductionForm && page == TrackingPage::New))
        QMetaObject::invokeMethod(
            this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection);
}

// Reads one page of stock serials matching the search text. With more set, it continues after the
// last serial loaded and appends; otherwise it replaces the list.
void TFFactorSerial::fillPick(bool more)
{
    // The last loaded serial number marks where the next page begins, so m_pickData must stay in
    // the order the store returned. An empty mark asks for the first page.
    const QString after = more && !m_pickData.isEmpty() ? m_pickData.last().SerialNu : QString();
    const QList<SerialRow> rows = store().PickSerials(cxTextEdit2->text(), kPickPage, after);
    if (!more) {
        m_pickData = rows;
        TvStock->setRowCount(0);
    } else {
        m_pickData += rows;
    }
    // Fewer rows than a full page means the stock is exhausted. If the last page happens to be
    // exactly full, one further read returns nothing and sets the flag.
    m_pickEnd = rows.size() < kPickPage;
    // Only the added rows need cells. If 40 rows stand in the grid and 15 arrive, i runs from 40
    // to 54; after a fresh read the grid was emptied, so it starts at 0.
    const int first = TvStock->rowCount();
    TvStock->setRowCount(int(m_pickData.size()));
    for (int i = first; i < m_pickData.size(); ++i) {
        const SerialRow& r = m_pickData.at(i);
        TvStock->setItem(i, 0, serialCell(r.SerialNu));
        TvStock->setItem(i, 1, serialCell(r.BWar));
        TvStock->setItem(i, 2, serialCell(r.EWar));
    }
    // A row is made current only when there is none, so appending a page does not throw the user's
    // cursor back to the top.
    if (!m_pickData.isEmpty() && TvStock->currentRow() < 0)
        TvStock->setCurrentCell(0, 0);
}

// Reads the line's serials again and returns their number as a whole quantity, since each row
// stands for one piece. Three rows give a quantity of 3, which callers compare with EdRequest.
Quantity TFFactorSerial::refresh()
{
    m_rowsData = store().SerialRows();
    m_rows->setRowCount(int(m_rowsData.size()));
    for (int i = 0; i < m_rowsData.size(); ++i) {
        const SerialRow& r = m_rowsData.at(i);
        m_rows->setItem(i, 0, serialCell(QString()));
        m_rows->setItem(i, 1, serialCell(QString()));
        m_rows->setItem(i, 2, serialCell(r.SerialNu));
        m_rows->setItem(i, 3, serialCell(r.BWar));
        m_rows->setItem(i, 4, serialCell(r.EWar));
    }
    // The cursor goes to the last row, so F3 and F4 act on that one unless the user moves it.
    if (!m_rowsData.isEmpty())
        m_rows->setCurrentCell(int(m_rowsData.size()) - 1, 2);
    const QString n = QString::number(m_rowsData.size());
    EdSelectedR->setText(n);
    EdSelectedH->setText(n);
    return Quantity::fromWhole(m_rowsData.size());
}

// Called after a row was stored or deleted. It may close the dialog, so callers do their own
// clearing and focusing first.
void TFFactorSerial::afterChange()
{
    // The stock list is read again as well, because the change to the line may alter what can be
    // picked.
    if (page == TrackingPage::Pick)
        fillPick(false);
    const Quantity n = refresh();
    if (TrackingComplete(n, EdRequest) && !(CreateFromProductionForm && page == TrackingPage::New))
        done(QDialog::Accepted);
}

// Turns the field named in a StepResult into keyboard focus. Serial and search text are also
// selected so that typing replaces them; a value not listed leaves the focus where it is.
void TFFactorSerial::focusEntry(EntryFocus f)
{
    switch (f) {
    case EntryFocus::Serial:
        CxSerialNu->setFocus();
        CxSerialNu->selectAll();
        break;
    case EntryFocus::BWar:
        cxBWar->setFocus();
        break;
    case EntryFocus::EWar:
        CxEWar->setFocus();
        break;
    case EntryFocus::Search:
        cxTextEdit2->setFocus();
        cxTextEdit2->selectAll();
        break;
    default:
        break;
    }
}

// Stores the entry fields as a new serial, or as a change to the row loaded by editRow when
// AutoId_Selected_Date is above zero. The solar dates are converted to western ones before they
// reach the store.
void TFFactorSerial::BtnCreateClick()
{
    const QString serial = CxSerialNu->text();
    const QString b = tavrik::ui::MaskedDateEdit::westernDate(cxBWar->text());
    const QString e = tavrik::ui::MaskedDateEdit::westernDate(CxEWar->text());
    const StepResult r = AutoId_Selected_Date > 0
                             ? store().UpdateSerialRow(AutoId_Selected_Date, serial, b, e)
                             : store().CreateSerial(serial, b, e);
    // Reset comes before focusEntry because it puts the focus on the serial field, and the field
    // named by the result must win. The serial was copied beforehand, so the log line still has it
    // after the field is cleared.
    if (r.reset) {
        ResetEntry();
    }
    focusEntry(r.focus);
    if (r.stored) {
        qCInfo(lcFactorSerial).noquote() << "serial stored" << serial.trimmed();
        afterChange();
    }
}

// Returns the form to creating: with the id at 0, the next BtnCreateClick adds a row. The
// guarantee dates stay, so a run of serials shares them without retyping.
void TFFactorSerial::ResetEntry()
{
    CxSerialNu->clear();
    CxSerialNu->setFocus();
    AutoId_Selected_Date = 0;
    BtnCreate->setText(QStringLiteral("ايجاد"));
}

void TFFactorSerial::PickStockRow()
{
    const int i = TvStock->currentRow();
    // Without a current row there is nothing to add. fillPick selects the first row whenever the
    // list has one, so this normally means an empty list.
    if (i < 0 || i >= m_pickData.size()) {
        ShowInfoMessage(TrackingTexts::NoSerialsInStock);
        return;
    }
    const SerialRow s = m_pickData.at(i);
    const StepResult r = store().AddStockSerial(s, cxTextEdit2->text());
    if (r.stored) {
        qCInfo(lcFactorSerial).noquote() << "serial picked" << s.SerialNu;
        cxTextEdit2->clear();
        cxTextEdit2->setFocus();
        afterChange();
    } else {
        focusEntry(r.focus);
    }
}

// Takes the typed serial without the user choosing it in the list. An empty search field just
// moves the focus to the list.
void TFFactorSerial::DirectPick()
{
    const QString t = cxTextEdit2->text().trimmed();
    if (t.isEmpty()) {
        TvStock->setFocus();
        return;
    }
    if (const auto s = store().DirectPickSerial(t)) {
        // The cursor follows the serial only if it is among the pages loaded so far. The pick
        // itself does not depend on that, because it uses the row returned by the store.
        for (int i = 0; i < m_pickData.size(); ++i)
            if (m_pickData.at(i).SerialNu == s->SerialNu)
                TvStock->setCurrentCell(i, 0);
        const StepResult r = store().AddStockSerial(*s, cxTextEdit2->text());
        if (r.stored) {
            qCInfo(lcFactorSerial).noquote() << "serial picked" << s->SerialNu;
            cxTextEdit2->clear();
            cxTextEdit2->setFocus();
            afterChange();
        } else {
            focusEntry(r.focus);
        }
        return;
    }
    // No direct match, but the text still filters the list: if it shows rows, the user goes on
    // choosing there. The unknown serial message appears only when the list is empty.
    if (TvStock->rowCount() > 0) {
        TvStock->setFocus();
        return;
    }
    ShowInfoMessage(TrackingTexts::SerialUnknown);
    cxTextEdit2->selectAll();
}

// Sends one serial through the same path as a typed one, with the dates now in the fields. Returns
// false once the dialog has closed, which ends the caller's loop. Before activation the dialog is
// not visible either, so m_activated keeps that from being taken as closed.
bool TFFactorSerial::createFromBulk(const QString& serial)
{
    CxSerialNu->setText(serial);
    BtnCreateClick();
    return isVisible() || !m_activated;
}

void TFFactorSerial::GenerateSerials()
{
    // Only the pieces still lacking are generated: a request of 10 with 4 serials stored gives 6.
    // Zero or less means nothing is left to do.
    const qint64 missing = (EdRequest - Quantity::fromWhole(store().SerialCount())).whole();
    if (missing <= 0)
        return;
    const auto prefix = GeneratedSerialPrefix(Selected_KCode, Clock::now().date());
    if (!prefix)
        return;
    // The running letter is looked up for this prefix, which is built from the goods code and
    // today's date, and the two together begin every serial of this batch.
    const auto letter = NextRunningLetter(m_year, *prefix);
    if (!letter)
        return;
    qCInfo(lcFactorSerial).noquote() << "generate" << missing << *prefix + *letter;
    for (const QString& s : GeneratedSerials(*prefix + *letter, int(missing)))
        if (!createFromBulk(s))
            break;
}

void TFFactorSerial::ImportSerials()
{
    const QString path = chooseWorkbook ? chooseWorkbook() : QString();
    if (path.isEmpty())
        return;
    // The whole request is passed here, not the remainder as in GenerateSerials: for a request of
    // 10 with 4 stored, 10 is passed. A negative request becomes 0.
    const qint64 wanted = EdRequest.whole();
    QString error;
    const auto cells = ReadXlsxFirstColumnBottomUp(path, int(std::max<qint64>(wanted, 0)), &error);
    // An empty result means the workbook could not be read, and error then holds the text for the
    // user. cells may be dereferenced only after this check.
    if (!cells) {
        ShowInfoMessage(error);
        return;
    }
    qCInfo(lcFactorSerial).noquote() << "import" << cells->size();
    for (const QString& s : *cells)
        if (!createFromBulk(s))
            break;
}

// Loads the current row into the entry fields, from where BtnCreateClick writes it back. It works
// only on the page for new serials, because those fields are there.
void TFFactorSerial::editRow()
{
    const int i = m_rows->currentRow();
    if (i < 0 || i >= m_rowsData.size() || page != TrackingPage::New)
        return;
    const SerialRow r = m_rowsData.at(i);
    AutoId_Selected_Date = r.AutoId;
    // CanChangeSerialRow answers with an empty text when the row may be changed, otherwise with
    // the reason to show.
    if (const QString refused = CanChangeSerialRow(m_year, context, r.SerialNu, Selected_ACode);
        !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return;
    }
    cxBWar->setText(r.BWar);
    CxEWar->setText(r.EWar);
    CxSerialNu->setText(r.SerialNu);
    BtnCreate->setText(QStringLiteral("اصلاح"));
    cxBWar->setFocus();
}

void TFFactorSerial::deleteRow()
{
    const int i = m_rows->currentRow();
    // The row is checked before the question, so the user is not asked to confirm when no row is
    // current.
    if (i < 0 || i >= m_rowsData.size() ||
        ShowQuestionMessage(TrackingTexts::SerialDeleteQuestion) != mrYes)
        return;
    if (store().DeleteSerialRow(m_rowsData.at(i)))
        afterChange();
}

// Gives the entry fields and the stock list their keys. A handled key returns true and goes no
// further, so Enter cannot also reach the dialog; everything else is left to TrackingDialog.
bool TFFactorSerial::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (o == CxSerialNu && enter) {
            // Enter on a blank serial stores nothing but is still swallowed.
            if (!CxSerialNu->text().trimmed().isEmpty())
                BtnCreateClick();
            return true;
        }
        // The shortcut works only while its button is visible, so hiding the button also switches
        // off the key; F5 follows the same rule.
        if (o == CxSerialNu && key == Qt::Key_F2 && BtnGenerate->isVisible()) {
            GenerateSerials();
            return true;
        }
        if (o == CxSerialNu && key == Qt::Key_F5 && BtnImport->isVisible()) {
            ImportSerials();
            return true;
        }
        if (o == cxBWar && enter) {
            CxEWar->setFocus();
            return true;
        }
        if (o == CxEWar && enter) {
            CxSerialNu->setFocus();
            return true;
        }
        // Left and Down act like Enter here: with text they try the direct pick, and with an empty
        // field they lead into the list. Left therefore does not move the text cursor.
        if (o == cxTextEdit2 && (enter || key == Qt::Key_Left || key == Qt::Key_Down)) {
            DirectPick();
            return true;
        }
        if (o == TvStock && enter) {
            PickStockRow();
            return true;
        }
    }
    return TrackingDialog::eventFilter(o, e);
}

} // namespace tavrik::documents::ui
