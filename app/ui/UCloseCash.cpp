/*
 * Runs the dialog in which a cashier enters an amount for each cash box and confirms the count.
 * m_rows holds the amounts and the grid shows formatted copies of them. Typed text goes from the
 * cell editor through AmountDelegate to takeTypedAmount() and on to setAmount(), which updates the
 * row, its cell and the total together. The rows are loaded at the first show, not on
 * construction. btnSodorClick() commits an open editor, asks for confirmation and checks the total
 * before it fills CashSayByCashier and accepts.
 */
#include "app/ui/UCloseCash.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace tavrik::app {

// With QT_LOGGING_RULES=tavrik.shiftcount.info=true what is typed into an amount and the
// counted total are written as they change.
Q_LOGGING_CATEGORY(lcShiftCount, "tavrik.shiftcount", QtWarningMsg)

using db::Query;

namespace {

// The order must match the header labels set in the constructor. VID is a hidden column with the
// row's id.
enum Column
{
    ViewPrice = 0,
    ViewSc_Name = 1,
    VAccCode = 2,
    VID = 3
};

// "###,###,###,###,###": grouped whole rials, nothing for zero.
QString formatAmount(Currency c)
{
    return c.isZero() ? QString() : GroupAmountDigits(c);
}

// Keeps blank and unreadable apart: blank text is a valid 0, while text that cannot be parsed
// gives no value, which the callers report as a bad entry.
std::optional<Currency> readAmount(const QString& text)
{
    if (NormalizeNumberText(text).isEmpty())
        return Currency();
    return ParseCurrencyText(text);
}

// The grid of amounts; an amount still being typed can be committed from outside (Ctrl+S
// while the editor has the focus).
class AmountTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // Does nothing when no editor is open. The commit must come before the close, which by itself
    // would drop the typed text; once this returns, the amount is in the window's rows.
    void commitEditing()
    {
        if (state() != EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// The amount editor, owned by the grid. The plus key adds the total to what is being typed;
// Enter commits the amount and moves on.
class AmountDelegate : public QStyledItemDelegate
{
public:
    // The grid is the parent and so deletes the delegate; the window in turn owns the grid, so
    // both pointers hold for the delegate's life.
    AmountDelegate(QTableWidget* view, TFPos_ShiftVajh* window, std::function<void(int)> onEnter)
        : QStyledItemDelegate(view), m_view(view), m_window(window), m_onEnter(std::move(onEnter))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* e = new tavrik::ui::NumberEdit(parent);
        e->setObjectName(QStringLiteral("AmountEditor"));
        QObject::connect(e, &QLineEdit::textEdited, e, [](const QString& text) {
            qCInfo(lcShiftCount).noquote() << "typed:" << text;
        });
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Starts from the cell's formatted text, so a zero amount opens as an empty editor.
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // The model is not written here: the window parses the text and sets the cell itself,
        // which keeps the cell and m_rows in step.
        m_window->takeTypedAmount(index.row(), static_cast<QLineEdit*>(editor)->text());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(watched);
        if (!editor || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(watched, event);
        auto* k = static_cast<QKeyEvent*>(event);
        // Accepts the plus of the keypad, or the one typed with Shift on the main keys.
        const bool plus =
            k->key() == Qt::Key_Plus && (k->modifiers() & (Qt::KeypadModifier | Qt::ShiftModifier));
        if (plus) {
            // Unreadable text counts as 0 here, without a message. The total still holds this
            // row's last committed amount, since the text being edited is not yet in m_rows.
            const auto typed = readAmount(editor->text());
            const Currency amount = typed ? *typed : Currency();
            editor->setText(formatAmount(AddTotalToAmount(amount, m_window->total())));
            // The key is consumed, so no "+" gets into the amount.
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Read before the editor closes, so the move starts from the row that was edited.
            // NoHint leaves that move to m_onEnter.
            const int row = m_view->currentRow();
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_onEnter(row);
            return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    QTableWidget* m_view;
    TFPos_ShiftVajh* m_window;
    std::function<void(int)> m_onEnter;
};

} // namespace

// The connection is held by reference and must outlive the dialog. Without one given, FDM1's is
// used, so FDM1 must exist by then.
TFPos_ShiftVajh::TFPos_ShiftVajh(QWidget* AOwner, const QString& ChrCode, const QString& ChCode,
                                 int ShiftID, db::Connection* connection)
    : QDialog(AOwner), FShiftId(ShiftID), FChCode(ChCode), FChrCode(ChrCode),
      m_conn(connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FPos_ShiftVajh"));
    setWindowTitle(ShiftCloseTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    LblCash = new QLabel;
    LblCash->setObjectName(QStringLiteral("LblCash"));
    LblCashier = new QLabel;
    LblCashier->setObjectName(QStringLiteral("LblCashier"));
    LblShift = new QLabel(ShiftCloseTexts::ShiftText.arg(ShiftID));
    LblShift->setObjectName(QStringLiteral("LblShift"));
    lbl1 = new QLabel(ShiftCloseTexts::ThisShiftWarning);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    cxclck1 = new QLabel;
    cxclck1->setObjectName(QStringLiteral("cxclck1"));

    TableView = new AmountTable(0, 4, this);
    TableView->setObjectName(QStringLiteral("TableView"));
    TableView->setHorizontalHeaderLabels({QStringLiteral("سرجمع مبلغ"), QStringLiteral("نام صندوق"),
                                          QStringLiteral("کد صندوق"), QStringLiteral("VID")});
    TableView->setColumnHidden(VID, true);
    TableView->horizontalHeader()->setStretchLastSection(true);
    // Only the amount column gets this delegate; fillRows() makes the cells of the other columns
    // read-only.
    TableView->setItemDelegateForColumn(
        ViewPrice, new AmountDelegate(TableView, this, [this](int row) { enterOnRow(row); }));
    // These triggers include a change of current cell, so setCurrentCell() is enough to open the
    // next amount's editor.
    TableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    TableView->installEventFilter(this);

    Ed_Mandeh = new QLineEdit;
    Ed_Mandeh->setObjectName(QStringLiteral("Ed_Mandeh"));
    Ed_Mandeh->setReadOnly(true);
    Ed_Mandeh->setLayoutDirection(Qt::LeftToRight);
    lblNum2Str = new QLabel;
    lblNum2Str->setObjectName(QStringLiteral("lblNum2Str"));

    btnExit = new QPushButton(QStringLiteral("انصراف"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(true);
    btnSodor = new QPushButton(QStringLiteral("صدور Ctrl+S"));
    btnSodor->setObjectName(QStringLiteral("btnSodor"));
    btnSodor->setAutoDefault(true);
    connect(btnExit, &QPushButton::clicked, this, &TFPos_ShiftVajh::btnExitClick);
    connect(btnSodor, &QPushButton::clicked, this, &TFPos_ShiftVajh::btnSodorClick);
    // The shortcut can fire while an amount is still being edited, without the editor losing focus
    // first; btnSodorClick() therefore commits it.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TFPos_ShiftVajh::btnSodorClick);

    auto* header = new QHBoxLayout;
    header->addWidget(LblCash);
    header->addWidget(LblCashier);
    header->addWidget(LblShift);
    header->addStretch();
    header->addWidget(cxclck1);
    auto* totals = new QHBoxLayout;
    totals->addWidget(Ed_Mandeh);
    totals->addWidget(lblNum2Str, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSodor);
    buttons->addWidget(btnExit);
    auto* v = new QVBoxLayout(this);
    v->addLayout(header);
    v->addWidget(lbl1);
    v->addWidget(new QLabel(ShiftCloseTexts::Prompt));
    v->addWidget(TableView, 1);
    v->addLayout(totals);
    v->addLayout(buttons);
    resize(640, 420);

    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, [this] {
        cxclck1->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    // Comes last because it writes into the labels created above.
    FormCreate();
}

// Fills the heading from three lookups, each closed before the next uses the same connection. An
// unknown cash leaves its name blank after the code, and an unknown cashier shows "ChrName". The
// date is appended to the label's present text, so a second call would add it twice.
void TFPos_ShiftVajh::FormCreate()
{
    CashSayByCashier.clear();
    QString cashName, cashierName = QStringLiteral("ChrName");
    Query ch(m_conn, QStringLiteral("SELECT Ch_Name FROM Cash WHERE Ch_Code = :C"));
    if (ch.bind(QStringLiteral("C"), FChCode).first())
        cashName = ch[u"Ch_Name"].toString();
    ch.close();
    Query chr(m_conn, QStringLiteral("SELECT Chr_Name FROM Cashier WHERE Chr_Code = :C"));
    if (chr.bind(QStringLiteral("C"), FChrCode).first())
        cashierName = chr[u"Chr_Name"].toString();
    chr.close();
    Query sh(m_conn, QStringLiteral("SELECT ShiftDate FROM Pos_ShiftH WHERE PSh_ID = :S"));
    if (sh.bind(QStringLiteral("S"), FShiftId).first())
        LblShift->setText(LblShift->text() + ShiftCloseTexts::OnDate +
                          DateTimeToSolarText(sh[u"ShiftDate"].toDateTime()));
    sh.close();
    LblCash->setText(FChCode + QStringLiteral(" - ") + cashName);
    LblCashier->setText(FChrCode + QStringLiteral(" - ") + cashierName);
}

void TFPos_ShiftVajh::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loads once: hiding and showing the window again keeps the amounts already typed.
    if (!m_filled) {
        m_filled = true;
        fillRows();
    }
    m_clock->start(1000);
    // The first amount's editor has the focus once the window is up, ready for typing (the
    // editor the current cell opened, else one opened now; never the grid behind it).
    QTimer::singleShot(0, this, [this] {
        if (TableView->rowCount() == 0) {
            TableView->setFocus(Qt::OtherFocusReason);
            return;
        }
        // With no current cell the row is -1, so the first row is taken instead.
        const QModelIndex current =
            TableView->model()->index(std::max(0, TableView->currentRow()), ViewPrice);
        QWidget* editor = TableView->indexWidget(current);
        if (!editor) {
            TableView->setFocus(Qt::OtherFocusReason);
            TableView->edit(current);
            editor = TableView->indexWidget(current);
        }
        if (editor)
            editor->setFocus(Qt::OtherFocusReason);
    });
}

// Row r of the grid is entry r of m_rows; setAmount() and the delegate rely on this match, so the
// grid must not be reordered on its own.
void TFPos_ShiftVajh::fillRows()
{
    m_rows = LoadShiftVajhRows(m_conn);
    TableView->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        auto item = [](const QString& t, bool editable) {
            auto* i = new QTableWidgetItem(t);
            // Taking away the editable flag also stops the grid's edit triggers from opening an
            // editor in these cells.
            if (!editable)
                i->setFlags(i->flags() & ~Qt::ItemIsEditable);
            return i;
        };
        TableView->setItem(r, ViewPrice, item(formatAmount(m_rows[r].amount), true));
        TableView->setItem(r, ViewSc_Name, item(m_rows[r].name, false));
        TableView->setItem(r, VAccCode, item(m_rows[r].accCode, false));
        TableView->setItem(r, VID, item(QString::number(m_rows[r].id), false));
    }
    if (!m_rows.isEmpty())
        TableView->setCurrentCell(0, ViewPrice);
    showTotal();
}

QList<TShiftVajhRow> TFPos_ShiftVajh::rows() const
{
    return m_rows;
}

// Adds up the stored rows, not the cell texts, so an amount in an open editor counts only after
// its commit.
Currency TFPos_ShiftVajh::total() const
{
    Currency t;
    for (const TShiftVajhRow& r : m_rows)
        t += r.amount;
    return t;
}

// The one place where an entered amount is stored. A row out of range is ignored, and -500 becomes
// 0, which leaves the cell blank.
void TFPos_ShiftVajh::setAmount(int row, Currency amount)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // No value below zero.
    m_rows[row].amount = amount < Currency() ? Currency() : amount;
    if (QTableWidgetItem* i = TableView->item(row, ViewPrice))
        i->setText(formatAmount(m_rows[row].amount));
    showTotal();
}

// For callers outside the grid's commit: the message box opens right here, and the row becomes 0
// after it is closed.
void TFPos_ShiftVajh::setAmountText(int row, const QString& text)
{
    const auto amount = readAmount(text);
    if (!amount) {
        ShowInfoMessage(ShiftCloseTexts::BadEntry);
        setAmount(row, Currency());
        return;
    }
    setAmount(row, *amount);
}

void TFPos_ShiftVajh::takeTypedAmount(int row, const QString& text)
{
    const auto amount = readAmount(text);
    // An unreadable amount becomes 0 at once; only its message is put off.
    setAmount(row, amount ? *amount : Currency());
    if (amount)
        return;
    // The message waits until the grid has finished with its editor: a box opened while the
    // grid commits would run its event loop inside the commit.
    m_badEntryPending = true;
    // Runs on the next turn of the event loop. If btnSodorClick() shows the message earlier, this
    // call finds the flag cleared and does nothing.
    QTimer::singleShot(0, this, &TFPos_ShiftVajh::showPendingBadEntry);
}

bool TFPos_ShiftVajh::showPendingBadEntry()
{
    if (!m_badEntryPending)
        return false;
    // Cleared before the box opens, because the box runs an event loop in which the queued call
    // could otherwise show the message a second time.
    m_badEntryPending = false;
    ShowInfoMessage(ShiftCloseTexts::BadEntry);
    return true;
}

void TFPos_ShiftVajh::showTotal()
{
    const Currency t = total();
    qCInfo(lcShiftCount) << "counted total:" << t.whole();
    // Does not go through formatAmount(), so its blank for zero does not apply to the total.
    Ed_Mandeh->setText(GroupAmountDigits(t));
    lblNum2Str->setText(AmountToWords(Currency::fromRials(t.whole())).trimmed() + u' ' +
                        ShiftCloseTexts::Rial);
}

// In a grid of three rows, row 0 moves to row 1, while row 2 moves to the confirm button. An empty
// grid also goes to the button, since -1 >= 0 - 1.
void TFPos_ShiftVajh::enterOnRow(int row)
{
    if (row >= TableView->rowCount() - 1)
        btnSodor->setFocus(Qt::TabFocusReason);
    else
        TableView->setCurrentCell(row + 1, ViewPrice);
}

bool TFPos_ShiftVajh::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the grid itself (no editor open) moves on as in the editor.
    if (watched == TableView && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            enterOnRow(TableView->currentRow());
            // Consumed, because the dialog would otherwise answer Enter by pressing one of its
            // auto-default buttons.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFPos_ShiftVajh::btnExitClick()
{
    reject();
}

// The commit comes first so that the checks and the result include the last amount typed. A bad
// entry or a zero total keeps the window open for correction, while a refused question closes it
// as rejected.
void TFPos_ShiftVajh::btnSodorClick()
{
    // An amount still being typed counts; an unreadable one is reported and the window stays.
    static_cast<AmountTable*>(TableView)->commitEditing();
    if (showPendingBadEntry())
        return;
    // The wording depends on whether the shift being closed is the active one or another.
    const QString warning = FShiftId == ActiveShiftId ? ShiftCloseTexts::ThisShiftWarning
                                                      : ShiftCloseTexts::EarlierShiftWarning;
    // Anything but Yes (No, Escape, a closed box) stops the close.
    if (ShowQuestionMessage(warning + QStringLiteral("\r\n") + ShiftCloseTexts::GoOnQuestion,
                            mtWarning, mbYes | mbNo) != mrYes) {
        reject();
        return;
    }
    // setAmount() already keeps entered amounts at zero or above; this check also covers amounts
    // that were loaded with the rows.
    for (const TShiftVajhRow& r : m_rows)
        if (r.amount < Currency())
            return;
    if (total().isZero()) {
        ShowInfoMessage(ShiftCloseTexts::ZeroTotal);
        return;
    }
    // Filled just before accepting; on every other way out of this method it keeps the empty text
    // set by FormCreate().
    CashSayByCashier = BuildCashSayByCashier(m_rows);
    accept();
}

} // namespace tavrik::app
