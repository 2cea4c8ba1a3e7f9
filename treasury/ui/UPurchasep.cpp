/*
 * Builds a two-page dialog that keeps dated amounts in one row list and shows their weighted
 * average due date beside them. The row list is shared by both pages, and the current page decides
 * which grid, base date box and result boxes the methods use. Each edit changes the list first and
 * then runs Purchasep, which redraws the grids, hands the base date and rows to
 * rules::ComputeAverageDueDate, shows the result and resets the entry boxes. Entry values must
 * therefore be checked and stored before Purchasep runs.
 */
#include "treasury/ui/UPurchasep.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "documents/LineTableModel.h"
#include "platform/ui/widgets/MaskedDateEdit.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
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
#include <array>

namespace tavrik::treasury::ui {

using documents::RialsText;
using tavrik::ui::MakeButton;

namespace {

// With the threshold at warning, the qCInfo lines in Purchasep stay silent unless the logging
// rules enable this category.
Q_LOGGING_CATEGORY(lcRas, "tavrik.treasury.ras", QtWarningMsg)

tavrik::ui::MaskedDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* b = new tavrik::ui::MaskedDateEdit(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMaximumWidth(110);
    return b;
}

QLabel* resultLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(90);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The cells cannot be edited in place because the grids are only a view: showRows rewrites them
// from m_rows, so text typed into a cell would be lost.
QTableWidget* rowGrid(QWidget* parent, const char* name, const QStringList& heads)
{
    auto* g = new QTableWidget(0, int(heads.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(heads);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The result group of a page: the count, the days, the amount and the date.
QGroupBox* resultGroup(QWidget* page, const std::array<const char*, 4>& names, QLabel*& count,
                       QLabel*& days, QLabel*& amount, tavrik::ui::MaskedDateEdit*& date)
{
    // The names are taken in the fixed order count, days, amount, date. The widgets go back
    // through the reference parameters, which fill the caller's member pointers. Qt parentage owns
    // them, so nothing here is deleted by hand.
    count = resultLabel(page, names[0]);
    days = resultLabel(page, names[1]);
    amount = resultLabel(page, names[2]);
    date = dateBox(page, names[3]);
    auto* result = new QGroupBox(QStringLiteral("نتيجه راس گيري : "), page);
    auto* r = new QFormLayout(result);
    r->addRow(count,
              new QLabel(QStringLiteral("فقره آيتم مندرج در سمت راست معادل است با"), result));
    r->addRow(new QLabel(QStringLiteral("يک فقره آيتم:"), result));
    r->addRow(days, new QLabel(QStringLiteral("روزه و به مبلغ:"), result));
    r->addRow(amount, new QLabel(QStringLiteral("ريال"), result));
    r->addRow(QStringLiteral("به تاريخ:"), date);
    date->setReadOnly(true);
    // Without focus the result date is skipped by Tab and by clicks, so the keyboard stays in the
    // entry boxes.
    date->setFocusPolicy(Qt::NoFocus);
    return result;
}

// The result box of a date: the text, read only.
void showDate(tavrik::ui::MaskedDateEdit* box, const QString& text)
{
    box->setText(text);
}

} // namespace

// Tells a box not filled in from one holding a wrong date, so that the checks can give each its
// own message. "1400/00/00" counts as empty, and so does a mask of blanks and slashes, which is
// left with nothing once the slashes are removed and the rest trimmed. "1400/05/00" is not empty
// and goes on to the validity check.
bool IsEmptyDateText(const QString& text)
{
    const QString t = tavrik::ui::MaskedDateEdit::westernDate(text).trimmed();
    return t == QStringLiteral("0000/00/00") || t == RasTexts::EmptyDate ||
           QString(t).remove(u'/').trimmed().isEmpty();
}

TFPurchasep::TFPurchasep(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FPurchasep"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("راس گيري"));
    // The pages must be added in the order of the Page enum, since setPage uses the enum value as
    // the stack index: Tb_Cheqe is 0 and Tb_Kala is 1.
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->addWidget(buildChequePage());
    cxPageControl1->addWidget(buildGoodsPage());
    dxButton5 = MakeButton(this, "dxButton5", QStringLiteral("بازگشت"), QStringLiteral("Esc"));
    dxButton2 =
        MakeButton(this, "dxButton2", QStringLiteral("چاپ راس گيري"), QStringLiteral("Ctrl+P"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(dxButton2);
    bottom->addWidget(dxButton5);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(cxPageControl1, 1);
    lay->addLayout(bottom);
    connect(dxButton5, &QPushButton::clicked, this, &QDialog::reject);
    // No template of the average due date ships with the project: printing gives nothing,
    // as with a template that cannot be loaded.
    dxButton2->setEnabled(false);

    const QString today = DateTimeToSolarText(Clock::today());
    M_M_RAS->setText(today);
    M_Kala_Ras->setText(today);
    // One filter serves all four boxes; eventFilter tells them apart by pointer, so these members
    // must already have been created by the page builders.
    for (QWidget* w : std::initializer_list<QWidget*>{M_M_RAS, M_DATE, T_MABLAGH, M_Kala_Ras})
        w->installEventFilter(this);
    // Run with no rows yet, this puts the entry boxes in their starting state and fills the result
    // boxes of the cheque page, the default one.
    Purchasep();
    resize(760, 520);
}

QWidget* TFPurchasep::buildChequePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("Tb_Cheqe"));
    cxGrid1 = rowGrid(page, "cxGrid1",
                      {QStringLiteral("رج"), QStringLiteral("تاريخ "), QStringLiteral("مبلغ ")});
    M_M_RAS = dateBox(page, "M_M_RAS");
    M_DATE = dateBox(page, "M_DATE");
    T_MABLAGH = tavrik::ui::MakeMoneyBox(page, "T_MABLAGH");
    dxB_CREATE = MakeButton(page, "dxB_CREATE", QStringLiteral("آيتم جديد"));
    dxB_MOD = MakeButton(page, "dxB_MOD", QStringLiteral("اصلاح آيتم"));
    dxB_DEL = MakeButton(page, "dxB_DEL", QStringLiteral("حذف آيتم"));
    dxButton1 = MakeButton(page, "dxButton1", QStringLiteral("راس گيري"));

    auto* entry = new QFormLayout;
    entry->addRow(QStringLiteral("تاريخ مبدا راس گيري:"), M_M_RAS);
    entry->addRow(QStringLiteral("تاريخ :"), M_DATE);
    entry->addRow(QStringLiteral("مبلغ :"), T_MABLAGH);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {dxB_CREATE, dxB_MOD, dxB_DEL, dxButton1})
        buttons->addWidget(b);
    entry->addRow(buttons);

    auto* result = resultGroup(page, {"L_TEDAD", "L_T_ROZ", "L_MABLAGH", "M_DATE_RAS"}, L_TEDAD,
                               L_T_ROZ, L_MABLAGH, M_DATE_RAS);
    // The cast relies on resultGroup giving its box a QFormLayout; changing the layout there means
    // changing this line too.
    auto* r = static_cast<QFormLayout*>(result->layout());
    auto* meaning = new QLabel(QStringLiteral("يعني مي توان کليه آيتم هاي مندرج در ستون مقابل را "
                                              "با اين آيتم عوض کرد."),
                               result);
    meaning->setWordWrap(true);
    r->addRow(meaning);

    auto* method = new QGroupBox(QStringLiteral("روش راس گيري"), page);
    auto* m = new QVBoxLayout(method);
    auto* how = new QLabel(QStringLiteral("هر مبلغ در فاصله روزهاي تاريخ آن از تاريخ مبدا ضرب و "
                                          "حاصل جمع بر جمع مبالغ تقسيم مي شود؛ تاريخ راس، تاريخ "
                                          "مبدا به اضافه اين تعداد روز است."),
                           method);
    how->setWordWrap(true);
    m->addWidget(how);

    auto* side = new QVBoxLayout;
    side->addLayout(entry);
    side->addWidget(result);
    side->addWidget(method);
    side->addStretch();
    auto* lay = new QHBoxLayout(page);
    lay->addWidget(cxGrid1, 1);
    lay->addLayout(side, 1);

    connect(dxB_CREATE, &QPushButton::clicked, this, &TFPurchasep::newItem);
    connect(dxB_MOD, &QPushButton::clicked, this, &TFPurchasep::modItem);
    connect(dxB_DEL, &QPushButton::clicked, this, &TFPurchasep::deleteItem);
    connect(dxButton1, &QPushButton::clicked, this, &TFPurchasep::computeClicked);
    // A double click copies the row into the entry boxes for correction. Nothing is stored until
    // dxB_MOD is pressed, and modItem then writes to whichever row is current at that moment.
    connect(cxGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || row >= m_rows.size())
            return;
        M_DATE->setText(m_rows.at(row).date);
        T_MABLAGH->setText(m_rows.at(row).price.toString());
        M_DATE->setFocus(Qt::OtherFocusReason);
    });
    return page;
}

// This page has no boxes for entering items: rows come in through appendRow, and the user can only
// delete them or compute. Its two buttons share deleteItem and computeClicked with the cheque
// page, which works because those methods go through grid() and baseBox().
QWidget* TFPurchasep::buildGoodsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("Tb_Kala"));
    cxGrid2 = rowGrid(page, "cxGrid2",
                      {QStringLiteral("رج"), QStringLiteral("نام کالا"), QStringLiteral("تاريخ "),
                       QStringLiteral("مبلغ ")});
    M_Kala_Ras = dateBox(page, "M_Kala_Ras");
    K_Del = MakeButton(page, "K_Del", QStringLiteral("حذف آيتم"));
    K_Ras = MakeButton(page, "K_Ras", QStringLiteral("راس گيري"));
    Cx_Naghd = resultLabel(page, "Cx_Naghd");
    Cx_Oder = resultLabel(page, "Cx_Oder");

    auto* totals = new QFormLayout;
    totals->addRow(QStringLiteral("مجموع کالاهای نقدی :"), Cx_Naghd);
    totals->addRow(QStringLiteral("مجموع کالاهای غیر نقدی :"), Cx_Oder);
    totals->addRow(QStringLiteral("تاريخ مبدا راس گيري:"), M_Kala_Ras);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(K_Del);
    buttons->addWidget(K_Ras);
    totals->addRow(buttons);
    auto* result = resultGroup(page, {"K_Tedad", "K_T_Roz", "K_Mablagh", "K_Date_Ras"}, K_Tedad,
                               K_T_Roz, K_Mablagh, K_Date_Ras);
    auto* side = new QVBoxLayout;
    side->addLayout(totals);
    side->addWidget(result);
    side->addStretch();
    auto* lay = new QHBoxLayout(page);
    lay->addWidget(cxGrid2, 1);
    lay->addLayout(side, 1);
    connect(K_Del, &QPushButton::clicked, this, &TFPurchasep::deleteItem);
    connect(K_Ras, &QPushButton::clicked, this, &TFPurchasep::computeClicked);
    return page;
}

// Switches the page without recomputing, so the result boxes of the new page keep their contents
// until Purchasep runs. Choose the page before adding rows, because showRows places the current
// row in the grid of the page shown.
void TFPurchasep::setPage(Page page)
{
    m_page = page;
    cxPageControl1->setCurrentIndex(int(page));
}

// Adds the row without computing, so an opener can add many and call Purchasep once at the end.
// The first row becomes current and stays so, unlike Append_Purchasep, which moves to the new row.
void TFPurchasep::appendRow(const RasRow& row)
{
    m_rows.append(row);
    showRows();
}

void TFPurchasep::setGoodsTotals(Currency cash, Currency credit)
{
    Cx_Naghd->setText(RialsText(cash));
    Cx_Oder->setText(RialsText(credit));
}

QTableWidget* TFPurchasep::grid() const
{
    return m_page == Tb_Cheqe ? cxGrid1 : cxGrid2;
}

tavrik::ui::MaskedDateEdit* TFPurchasep::baseBox() const
{
    return m_page == Tb_Cheqe ? M_M_RAS : M_Kala_Ras;
}

// Gives -1 when the grid has no current cell, so callers check the range before indexing m_rows.
int TFPurchasep::currentRow() const
{
    return grid()->currentRow();
}

void TFPurchasep::setCurrentRow(int row)
{
    grid()->setCurrentCell(row, 0);
}

void TFPurchasep::showRows()
{
    // The position is read before the row count changes, because shrinking the table can move the
    // current cell.
    const int keep = grid()->currentRow();
    // Both grids are filled from the same list; the goods grid only gets the name as an extra
    // second column. setItem takes ownership of the new item and deletes the one it replaces.
    for (QTableWidget* g : {cxGrid1, cxGrid2}) {
        const bool goods = g == cxGrid2;
        g->setRowCount(int(m_rows.size()));
        for (int i = 0; i < m_rows.size(); ++i) {
            const RasRow& r = m_rows.at(i);
            QStringList cells{QString::number(i + 1), r.date, RialsText(r.price)};
            if (goods)
                cells.insert(1, r.name);
            for (int c = 0; c < cells.size(); ++c)
                g->setItem(i, c, new QTableWidgetItem(cells.at(c)));
        }
    }
    // The old position is clamped to the rows left. After deleting the last of three rows, 2
    // becomes 1; with no earlier current row, -1 becomes 0. An empty list is skipped since its
    // upper bound would be -1.
    if (!m_rows.isEmpty())
        grid()->setCurrentCell(qBound(0, keep, int(m_rows.size()) - 1), 0);
}

void TFPurchasep::showResult(const std::optional<rules::AverageDueDate>& r)
{
    QLabel* count = m_page == Tb_Cheqe ? L_TEDAD : K_Tedad;
    QLabel* days = m_page == Tb_Cheqe ? L_T_ROZ : K_T_Roz;
    QLabel* amount = m_page == Tb_Cheqe ? L_MABLAGH : K_Mablagh;
    tavrik::ui::MaskedDateEdit* date = m_page == Tb_Cheqe ? M_DATE_RAS : K_Date_Ras;
    if (!r) {
        // Amounts adding up to 0 have no average: no result rather than a division by zero.
        count->clear();
        days->clear();
        amount->clear();
        showDate(date, QString());
        return;
    }
    count->setText(QString::number(r->count));
    days->setText(QString::number(r->days));
    // With no items the amount is written as a plain "0" instead of going through RialsText.
    amount->setText(r->count == 0 ? QStringLiteral("0") : RialsText(r->amount));
    showDate(date, r->date);
}

// The one route to a new result. It does not check the base date itself; computeClicked, newItem
// and modItem do that first. It calls showRows again even if the caller just did, which is
// harmless because the current row is kept.
void TFPurchasep::Purchasep()
{
    QList<rules::DueItem> items;
    for (const RasRow& r : std::as_const(m_rows))
        items.append({r.date, r.price});
    const QString base = tavrik::ui::MaskedDateEdit::westernDate(baseBox()->text());
    showRows();
    // By the rule printed on the cheque page, 1000 due 10 days after the base date and 3000 due 30
    // days after it give (10000 + 90000) / 4000 = 25 days.
    const auto r = rules::ComputeAverageDueDate(base, items, RasTexts::EmptyDate);
    showResult(r);
    if (r)
        qCInfo(lcRas).noquote() << "average of" << r->count << "days" << r->days << "amount"
                                << r->amount.whole() << "date" << r->date;
    else
        qCInfo(lcRas).noquote() << "no average of" << items.size();
    // The reset comes last and wipes what the user typed, so Append_Purchasep and Mod_Purchasep
    // have to read the boxes before this method is called.
    T_MABLAGH->setText(QStringLiteral("0"));
    M_DATE->setText(RasTexts::EmptyDate);
}

// The result is false in every case, which lets a check show its message, move the focus and fail
// in a single return statement.
bool TFPurchasep::refuse(const QString& text, QWidget* box)
{
    ShowInfoMessage(text);
    box->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TFPurchasep::checkBase()
{
    const QString base = tavrik::ui::MaskedDateEdit::westernDate(baseBox()->text());
    if (IsEmptyDateText(base))
        return refuse(RasTexts::NoBase, baseBox());
    if (!IsValidSolarDateText(base))
        return refuse(RasTexts::BadDate, baseBox());
    return true;
}

// The checks stop at the first failure, in the order base date, item date, amount, so the user
// sees one message at a time. An amount that cannot be read becomes a default Currency and is
// refused by the same comparison as one not above it.
bool TFPurchasep::Check_Koly()
{
    if (!checkBase())
        return false;
    const QString date = tavrik::ui::MaskedDateEdit::westernDate(M_DATE->text());
    if (IsEmptyDateText(date))
        return refuse(RasTexts::NoItemDate, M_DATE);
    if (!IsValidSolarDateText(date))
        return refuse(RasTexts::BadDate, M_DATE);
    const Currency amount = T_MABLAGH->currency().value_or(Currency());
    if (!(amount > Currency()))
        return refuse(RasTexts::NoAmount, T_MABLAGH);
    return true;
}

void TFPurchasep::Append_Purchasep()
{
    m_rows.append({tavrik::ui::MaskedDateEdit::westernDate(M_DATE->text()),
                   T_MABLAGH->currency().value_or(Currency()), QString()});
    showRows();
    // Making the new row current here also holds through the Purchasep that newItem runs next,
    // since showRows keeps the current row.
    grid()->setCurrentCell(int(m_rows.size()) - 1, 0);
}

void TFPurchasep::Mod_Purchasep()
{
    const int i = currentRow();
    if (i < 0 || i >= m_rows.size())
        return;
    // Only the date and price are replaced; the row's name and position stay as they were.
    m_rows[i].date = tavrik::ui::MaskedDateEdit::westernDate(M_DATE->text());
    m_rows[i].price = T_MABLAGH->currency().value_or(Currency());
    showRows();
}

void TFPurchasep::newItem()
{
    if (!Check_Koly())
        return;
    Append_Purchasep();
    Purchasep();
    M_DATE->setFocus(Qt::OtherFocusReason);
}

void TFPurchasep::modItem()
{
    if (!Check_Koly())
        return;
    Mod_Purchasep();
    Purchasep();
    M_DATE->setFocus(Qt::OtherFocusReason);
}

void TFPurchasep::deleteItem()
{
    const int i = currentRow();
    // The row is checked before the question is asked, so with nothing to delete no question
    // appears and only the focus moves.
    if (!m_rows.isEmpty() && i >= 0 && i < m_rows.size() &&
        ShowQuestionMessage(RasTexts::DeleteSure) == mrYes) {
        m_rows.removeAt(i);
        Purchasep();
    }
    if (m_page == Tb_Cheqe)
        M_DATE->setFocus(Qt::OtherFocusReason);
    else
        cxGrid2->setFocus(Qt::OtherFocusReason);
}

void TFPurchasep::computeClicked()
{
    if (!checkBase())
        return;
    Purchasep();
}

void TFPurchasep::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Giving the base box the focus also sets off the FocusIn branch of eventFilter, which selects
    // part of its text.
    baseBox()->setFocus(Qt::OtherFocusReason);
}

bool TFPurchasep::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        // A date box entered selects the text after the first two digits of the year.
        if (auto* box = qobject_cast<tavrik::ui::MaskedDateEdit*>(watched))
            QTimer::singleShot(1, box, [box] {
                if (box->hasFocus())
                    box->setSelection(2, 8);
            });
    } else if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter walks from base date to item date to amount to the add button. Returning true
        // consumes the key, which would otherwise reach the dialog and could press its default
        // button.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == M_M_RAS) {
                M_DATE->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (watched == M_DATE) {
                T_MABLAGH->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (watched == T_MABLAGH) {
                dxB_CREATE->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (watched == M_Kala_Ras) {
                computeClicked();
                return true;
            }
        }
    } else if (e->type() == QEvent::FocusOut && (watched == M_M_RAS || watched == M_Kala_Ras)) {
        // A changed base date computes again when it is whole and valid.
        auto* box = static_cast<tavrik::ui::MaskedDateEdit*>(watched);
        // Only the base box of the page shown counts. The modified flag is cleared before
        // computing, so leaving the box again without a new edit does nothing. An incomplete date
        // leaves the old result in place without a message.
        if (box->isModified() && baseBox() == box) {
            box->setModified(false);
            if (IsValidSolarDateText(tavrik::ui::MaskedDateEdit::westernDate(box->text())))
                Purchasep();
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tavrik::treasury::ui
