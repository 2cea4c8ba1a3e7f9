/*
 * Runs the voucher search dialog on one model and grid shared by its pages. showPage sets the page
 * name, arranges the controls and columns for it and calls reload, which queries the list with the
 * current date texts, drops the ticks and refreshes the totals. showPage therefore has to come
 * before the dialog is shown. The buttons, double clicks and the keys caught by eventFilter lead
 * to the same methods, and these check the page name themselves. A caller reads the result from
 * the current row, or from the text choose builds out of the ticks.
 */
#include "accounting/ui/UFindSanad.h"

#include "accounting/ui/VoucherTexts.h"
#include "app/Access.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/WidgetFactory.h"
#include "documents/ui/DocumentEditor.h"
#include "platform/db/StoredProc.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::accounting::ui {

namespace FT = FindSanadTexts;
using documents::LineColumn;

namespace {

// Positions in the column list built by the constructor, so both must change together. Credit and
// debit sit at 5 and 6, which showPage uses as plain numbers, and the voucher number at 8 is not
// hidden by showPage.
constexpr int kTick = 0, kDate = 1, kRemaining = 2, kBalanced = 3, kFixed = 4, kAccountant = 7;

struct PageInfo
{
    const char* name;
    VoucherList list;
    const char* caption;
};
// Ties a page name to the query kind and the window title. The names are compared as Latin-1 text,
// while the captions are UTF-8 and need fromUtf8.
const PageInfo kPages[] = {
    {"find_kol_sanad", VoucherList::All, "جستجوي سند"},
    {"find_clear_sanad", VoucherList::Empty, "انتخاب سندهاي خالي جهت حذف"},
    {"find_open_sanad", VoucherList::Open, "جستجوي سند غير قطعي"},
    {"find_NotBalanced_Sanad", VoucherList::NotBalanced, "جستجوي سند غير تراز"},
    {"find_open_sanad2", VoucherList::OpenSecond, "جستجوي سند غير قطعي"},
};

QString yesNo(bool b)
{
    return b ? QStringLiteral("✓") : QString();
}

} // namespace

// Widgets and the model get the dialog as parent, so Qt deletes them with it. The model has to
// exist before Grid, which is built on it. No list is read here; that waits for showPage.
TFFindSanad::TFFindSanad(QWidget* owner, db::Connection& c) : QDialog(owner), m_c(c)
{
    setObjectName(QStringLiteral("FFindSanad"));
    setWindowTitle(FT::Caption);
    setLayoutDirection(Qt::RightToLeft);
    using C = LineColumn<VoucherListRow>;
    // The tick cell isn't stored in the row: it is worked out from m_ticked at each read, which is
    // why setTicked has to announce the change itself.
    m_rows = new documents::LineTable<VoucherListRow>(
        {C{QStringLiteral("انتخاب"),
           [this](const VoucherListRow& r) { return yesNo(m_ticked.contains(r.mNum)); }},
         C::of(QStringLiteral("تاريخ سند"), &VoucherListRow::solarDate),
         C{QStringLiteral("مانده تراز"),
           [](const VoucherListRow& r) { return documents::RialsText(r.remaining()); }},
         C{QStringLiteral("تراز"), [](const VoucherListRow& r) { return yesNo(r.balanced); }},
         C{QStringLiteral("قطعي"), [](const VoucherListRow& r) { return yesNo(r.fixed); }},
         C::money(QStringLiteral("بستانکار"), &VoucherListRow::credit),
         C::money(QStringLiteral("بدهکار"), &VoucherListRow::debit),
         C::of(QStringLiteral("نام حسابدار"), &VoucherListRow::accountant),
         C{QStringLiteral("شماره سند"),
           [](const VoucherListRow& r) { return QString::number(r.mNum); }}},
        this);
    LblHeading = new QLabel(this);
    LblHeading->setObjectName(QStringLiteral("LblHeading"));
    EdNumber = tavrik::ui::MakeTextBox(this, "EdNumber", 12);
    EdNumber->setLayoutDirection(Qt::LeftToRight);
    CbMonth = new QComboBox(this);
    CbMonth->setObjectName(QStringLiteral("CbMonth"));
    const char* months[] = {"فروردين", "ارديبهشت", "خرداد", "تير", "مرداد", "شهريور",
                            "مهر",     "آبان",     "آذر",   "دي",  "بهمن",  "اسفند"};
    // The blank first item makes an item's index equal its month number: the first month is 1 and
    // the last is 12. Index 0 chooses nothing.
    CbMonth->addItem(QString());
    for (const char* m : months)
        CbMonth->addItem(QStringLiteral("      ") + QString::fromUtf8(m));
    // activated fires on the user's choice only, so setting the index from code would not fill the
    // date boxes.
    connect(CbMonth, &QComboBox::activated, this, [this](int i) {
        if (i > 0)
            chooseMonth(i);
    });
    EdFrom = new QLineEdit(this);
    EdTo = new QLineEdit(this);
    for (QLineEdit* e : {EdFrom, EdTo}) {
        // The mask holds the slashes in place and accepts only digits elsewhere. Whether the
        // digits form a date is checked later, in applyDateFilter.
        e->setInputMask(QStringLiteral("9999/99/99;_"));
        e->setText(QStringLiteral("1300/00/00"));
        e->setLayoutDirection(Qt::LeftToRight);
        e->setMaximumWidth(100);
    }
    EdFrom->setObjectName(QStringLiteral("EdFrom"));
    EdTo->setObjectName(QStringLiteral("EdTo"));
    BtnFilter = tavrik::ui::MakeButton(this, "BtnFilter", QStringLiteral("فيلتر"), {},
                                       QStringLiteral("فيلتر گذاري = F6"));
    BtnNoFilter = tavrik::ui::MakeButton(this, "BtnNoFilter", QStringLiteral("حذف فيلتر"), {},
                                         QStringLiteral("حذف فيلتر = F5"));
    connect(BtnFilter, &QPushButton::clicked, this, &TFFindSanad::applyDateFilter);
    connect(BtnNoFilter, &QPushButton::clicked, this, &TFFindSanad::removeDateFilter);
    BtnChoose = tavrik::ui::MakeButton(this, "BtnChoose", QStringLiteral("انتخاب"),
                                       QStringLiteral("Ctrl+S"));
    BtnSelectAll = tavrik::ui::MakeButton(this, "BtnSelectAll", FT::SelectAll);
    BtnDelete = tavrik::ui::MakeButton(this, "BtnDelete", QStringLiteral("حذف انتخابها  F3"));
    BtnReturn = tavrik::ui::MakeButton(this, "BtnReturn", QStringLiteral("بازگشت  Esc"));
    connect(BtnChoose, &QPushButton::clicked, this, &TFFindSanad::choose);
    connect(BtnSelectAll, &QPushButton::clicked, this, &TFFindSanad::toggleSelectAll);
    connect(BtnDelete, &QPushButton::clicked, this, &TFFindSanad::deleteTicked);
    connect(BtnReturn, &QPushButton::clicked, this, &QDialog::reject);
    Grid = new documents::ui::LineTableView(this, "Grid", m_rows);
    Grid->verticalHeader()->hide();
    // With the tick column shown, a double click there flips the tick and does not close the
    // dialog. Elsewhere it chooses, except on the two pages that have no choose button.
    connect(Grid, &documents::ui::LineTableView::cellDoubleClicked, this, [this](int, int column) {
        if (column == kTick && m_tickVisible) {
            if (const VoucherListRow* r = m_rows->lineAt(Grid->currentRow()))
                setTicked(r->mNum, !m_ticked.contains(r->mNum));
            return;
        }
        if (m_page != u"find_clear_sanad" && m_page != u"find_NotBalanced_Sanad")
            choose();
    });
    NoteBox = tavrik::ui::MakeShownBox(this, "NoteBox", false);
    // Runs when the current row changes, including the move to the first row in reload. Without a
    // row the note is emptied.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const VoucherListRow* r = m_rows->lineAt(Grid->currentRow());
        NoteBox->setText(r ? r->note : QString());
    });
    // Follows typing only, not texts set by code. On find_clear_sanad the first number beginning
    // with the text is taken, so 12 may stop at 125; on the other pages only 12 itself matches.
    // Without a match the current row stays.
    connect(EdNumber, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString typed = t.trimmed();
        if (typed.isEmpty())
            return;
        const bool prefix = m_page == u"find_clear_sanad";
        for (int r = 0; r < m_rows->rowCount(); ++r) {
            const QString n = QString::number(m_rows->lines().at(r).mNum);
            if (prefix ? n.startsWith(typed) : n == typed) {
                Grid->setCurrentCell(r, 0);
                return;
            }
        }
    });
    LblDebit = new QLabel(this);
    LblCredit = new QLabel(this);

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("شماره سند :"), this));
    dates->addWidget(EdNumber);
    dates->addWidget(new QLabel(QStringLiteral("ماه :"), this));
    dates->addWidget(CbMonth);
    dates->addWidget(new QLabel(QStringLiteral("از تاريخ :"), this));
    dates->addWidget(EdFrom);
    dates->addWidget(new QLabel(QStringLiteral("تا تاريخ :"), this));
    dates->addWidget(EdTo);
    dates->addWidget(BtnFilter);
    dates->addWidget(BtnNoFilter);
    dates->addStretch();
    auto* totals = new QHBoxLayout;
    totals->addWidget(NoteBox, 1);
    totals->addWidget(LblDebit);
    totals->addWidget(LblCredit);
    auto* bar = new QHBoxLayout;
    bar->addWidget(BtnChoose);
    bar->addWidget(BtnSelectAll);
    bar->addWidget(BtnDelete);
    bar->addStretch();
    bar->addWidget(BtnReturn);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(LblHeading);
    outer->addLayout(dates);
    outer->addWidget(Grid, 1);
    outer->addLayout(totals);
    outer->addLayout(bar);
    // Has to follow the creation of all controls, because a widget made later would not be found
    // here and its keys would bypass eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    resize(760, 480);
}

TFFindSanad::~TFFindSanad() = default;

// Falls back to the full list for a name not in kPages, including the empty name held before the
// first showPage.
VoucherList TFFindSanad::list() const
{
    for (const PageInfo& p : kPages)
        if (m_page == QLatin1String(p.name))
            return p.list;
    return VoucherList::All;
}

// Can be called again to change the page: the date filter and the earlier multiple choice are
// cleared. The name is stored first because reload finds its query through it.
void TFFindSanad::showPage(const QString& name)
{
    m_page = name;
    for (const PageInfo& p : kPages)
        if (name == QLatin1String(p.name))
            setWindowTitle(QString::fromUtf8(p.caption));
    const bool first = name == u"find_kol_sanad", empty = name == u"find_clear_sanad";
    // Only this page sets its own heading; for the others the text is left to the caller, as
    // PickOpenVoucher does.
    if (name == u"find_NotBalanced_Sanad")
        LblHeading->setText(QStringLiteral("ليست اسناد غير تراز"));
    // The month and date controls belong to the first page alone, matching the page test on F5 and
    // F6 in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(CbMonth), static_cast<QWidget*>(EdFrom),
                       static_cast<QWidget*>(EdTo), static_cast<QWidget*>(BtnFilter),
                       static_cast<QWidget*>(BtnNoFilter)})
        w->setVisible(first);
    BtnChoose->setVisible(!empty && name != u"find_NotBalanced_Sanad");
    BtnSelectAll->setVisible(empty);
    BtnDelete->setVisible(empty);
    // The delete page needs ticks, so it turns the column on. The first page keeps what
    // setTickColumnVisible asked for, and the other pages turn it off.
    m_tickVisible = empty || (first && m_tickVisible);
    Grid->setColumnHidden(kTick, !m_tickVisible);
    // The first and the delete page show the remaining amount; the other three show the accountant
    // instead.
    Grid->setColumnHidden(kRemaining, !first && !empty);
    Grid->setColumnHidden(kFixed, !first);
    Grid->setColumnHidden(kBalanced, empty || name == u"find_NotBalanced_Sanad");
    Grid->setColumnHidden(kAccountant, first || empty);
    Grid->setColumnHidden(5, empty);
    Grid->setColumnHidden(6, empty);
    Grid->setColumnHidden(kDate, false);
    find_kol_sanad_Selected.clear();
    m_from.clear();
    m_to.clear();
    reload();
    EdNumber->setFocus();
}

void TFFindSanad::setTickColumnVisible(bool visible)
{
    m_tickVisible = visible;
    Grid->setColumnHidden(kTick, !visible);
}

// Reads the list again for the current page and date texts, where empty texts mean no date filter.
// Ticks don't survive this, so anything that needs them has to run before it.
void TFFindSanad::reload()
{
    m_rows->setLines(
        ReadVoucherList(m_c, list(), m_from, m_to, app::UserAccess.FGM_ViewSpecialSanad));
    m_ticked.clear();
    // Column 1 is the date, which showPage keeps visible on each page, while column 0 may be
    // hidden.
    if (m_rows->rowCount() > 0)
        Grid->setCurrentCell(0, 1);
    showTotals();
}

// Sums the rows now in the model, so the totals follow the page and the date filter.
void TFFindSanad::showTotals()
{
    Currency debit, credit;
    for (const VoucherListRow& r : m_rows->lines()) {
        debit += r.debit;
        credit += r.credit;
    }
    LblDebit->setText(QStringLiteral("بدهکار: ") + documents::RialsText(debit) +
                      QStringLiteral(" ريال"));
    LblCredit->setText(QStringLiteral("بستانکار: ") + documents::RialsText(credit) +
                       QStringLiteral(" ريال"));
}

int TFFindSanad::chosenNumber() const
{
    const VoucherListRow* r = m_rows->lineAt(Grid->currentRow());
    return r ? r->mNum : 0;
}

// The year comes from today's date: a solar text such as 1403/05/12 gives 1403. Only the boxes are
// filled; the list stays as it is until applyDateFilter runs.
void TFFindSanad::chooseMonth(int month)
{
    const int year = DateTimeToSolarText(QDate::currentDate()).left(4).toInt();
    const auto [from, to] = SolarMonthRange(year, month);
    EdFrom->setText(from);
    EdTo->setText(to);
}

void TFFindSanad::applyDateFilter()
{
    // One invalid box is enough to drop the whole filter, so a half-filled range is not applied.
    if (!IsValidSolarDateText(EdFrom->text()) || !IsValidSolarDateText(EdTo->text())) {
        removeDateFilter();
        return;
    }
    m_from = EdFrom->text();
    m_to = EdTo->text();
    reload();
}

// Clears the applied dates but leaves the texts in the boxes, so the same range can be applied
// again.
void TFFindSanad::removeDateFilter()
{
    m_from.clear();
    m_to.clear();
    reload();
}

// m_ticked is keyed by voucher number, not by row. Since the model doesn't know of the set,
// dataChanged is emitted for the one cell; without it the view would go on showing the old mark. A
// number not in the list has no cell to refresh.
void TFFindSanad::setTicked(int mNum, bool on)
{
    if (on)
        m_ticked.insert(mNum);
    else
        m_ticked.remove(mNum);
    const int row = m_rows->rowOf(mNum);
    if (row >= 0)
        emit m_rows->dataChanged(m_rows->index(row, kTick), m_rows->index(row, kTick));
}

void TFFindSanad::toggleSelectAll()
{
    m_selectedAll = !m_selectedAll;
    for (const VoucherListRow& r : m_rows->lines())
        setTicked(r.mNum, m_selectedAll);
    BtnSelectAll->setText(m_selectedAll ? FT::UnselectAll : FT::SelectAll);
}

void TFFindSanad::deleteTicked()
{
    // F3 reaches this method from every page, so the page is tested here and not only through the
    // button's visibility.
    if (m_page != u"find_clear_sanad")
        return;
    if (!app::UserAccess.DelEmptySanad) {
        ShowInfoMessage(FT::NoDeleteRight);
        return;
    }
    if (m_rows->rowCount() == 0) {
        ShowInfoMessage(FT::NothingToDelete);
        return;
    }
    const int answer = ShowQuestionMessage(FT::DeleteQuestion);
    if (answer == mrNo || answer == mrCancel)
        return;
    QStringList refused;
    try {
        for (const VoucherListRow& r : m_rows->lines()) {
            if (!m_ticked.contains(r.mNum))
                continue;
            // Each voucher is checked again where it is deleted: one that took articles or
            // was issued since the list was read stays.
            db::StoredProc sp(m_c, QStringLiteral("Del_Empty_Sanad;1"));
            sp.param(QStringLiteral("M_Num")) = r.mNum;
            sp.execProc();
            // A return value of 1 means the voucher was deleted. Any other value is turned into
            // its message and kept after the voucher number, and the loop goes on with the next
            // one.
            if (sp.returnValue() != 1)
                refused << QString::number(r.mNum) + QStringLiteral(": ") +
                               documents::AnswerOf(DeleteEmptyAnswers(), sp.returnValue()).message;
        }
    } catch (const std::exception& e) {
        // Some vouchers may have been deleted before the failure, so the list is read again before
        // the error is shown.
        reload();
        ShowInfoMessage(VoucherTexts::OperationError + u'\r' + QString::fromUtf8(e.what()));
        return;
    }
    reload();
    ShowInfoMessage(refused.isEmpty() ? FT::Deleted : refused.join(QStringLiteral("\r\n")));
}

// Acts on three pages and does nothing on the other two, so Ctrl+S has no effect there. The first
// page accepts even with an empty list, and chosenNumber then gives 0; the open pages show a
// message and stay open.
void TFFindSanad::choose()
{
    if (m_page == u"find_kol_sanad") {
        // Walks the rows rather than the set, because a QSet has no fixed order. Ticked vouchers
        // 12 and 15 with second numbers 7 and 9 give "12,7#15,9#", with a closing # after the last
        // one too.
        if (m_tickVisible)
            for (const VoucherListRow& r : m_rows->lines())
                if (m_ticked.contains(r.mNum))
                    find_kol_sanad_Selected +=
                        QString::number(r.mNum) + u',' + QString::number(r.aNum) + u'#';
        accept();
        return;
    }
    if (m_page == u"find_open_sanad" || m_page == u"find_open_sanad2") {
        if (m_rows->rowCount() == 0) {
            ShowInfoMessage(FT::NoOpen);
            return;
        }
        accept();
    }
}

// Sees key presses before the focused control does, and returning true keeps them from it. Keys
// not handled here, such as Esc, go on to the control and then to QDialog, which rejects on Esc.
bool TFFindSanad::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    if (key == Qt::Key_S && k->modifiers() == Qt::ControlModifier) {
        choose();
        return true;
    }
    if (key == Qt::Key_F3) {
        deleteTicked();
        return true;
    }
    if (key == Qt::Key_F6 && m_page == u"find_kol_sanad") {
        applyDateFilter();
        return true;
    }
    if (key == Qt::Key_F5 && m_page == u"find_kol_sanad") {
        removeDateFilter();
        return true;
    }
    // Enter on the first page goes straight to the choose button, since typing has already moved
    // the current row. Down, or Enter on another page, goes to the grid.
    if (o == EdNumber && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)) {
        if (m_page == u"find_kol_sanad" && key != Qt::Key_Down)
            BtnChoose->setFocus();
        else
            Grid->setFocus();
        return true;
    }
    // Enter is swallowed even when no choose button is visible; otherwise it could reach QDialog,
    // which presses its default button. Only find_open_sanad2 chooses at once; elsewhere Enter
    // moves to the button and a further key confirms.
    if (o == Grid && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (m_page == u"find_open_sanad2")
            choose();
        else if (BtnChoose->isVisible())
            BtnChoose->setFocus();
        return true;
    }
    // Without the tick column, Space keeps its normal meaning in the grid.
    if (o == Grid && key == Qt::Key_Space && m_tickVisible) {
        if (const VoucherListRow* r = m_rows->lineAt(Grid->currentRow()))
            setTicked(r->mNum, !m_ticked.contains(r->mNum));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// The heading is set after showPage so that it has the last word. The number is read while the
// dialog object still exists, from the row current when it closed, and 0 is treated like a cancel.
QString PickOpenVoucher(QWidget* owner, db::Connection& c, int sanadKind)
{
    TFFindSanad f(owner, c);
    f.showPage(sanadKind == 2 ? QStringLiteral("find_open_sanad2")
                              : QStringLiteral("find_open_sanad"));
    f.LblHeading->setText(QStringLiteral("انتخاب سند حسابداري"));
    if (f.exec() != QDialog::Accepted || f.chosenNumber() == 0)
        return {};
    return QString::number(f.chosenNumber());
}

} // namespace tavrik::accounting::ui
