#include "app/ui/UCloseCash.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "common/Dialogs.h"
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrik::app {

using db::Query;

namespace {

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

std::optional<Currency> readAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Currency();
    static const QRegularExpression digits(QStringLiteral("^[0-9,]+$"));
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    return Currency::parse(t);
}

// The amount editor; the plus key adds the total to what is being typed.
class AmountDelegate : public QStyledItemDelegate
{
public:
    AmountDelegate(TFPos_ShiftVajh* window) : QStyledItemDelegate(window), m_window(window) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(m_window);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        m_window->setAmountText(index.row(), static_cast<QLineEdit*>(editor)->text());
    }

private:
    TFPos_ShiftVajh* m_window;
};

} // namespace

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

    TableView = new QTableWidget(0, 4, this);
    TableView->setObjectName(QStringLiteral("TableView"));
    TableView->setHorizontalHeaderLabels({QStringLiteral("سرجمع مبلغ"), QStringLiteral("نام صندوق"),
                                          QStringLiteral("کد صندوق"), QStringLiteral("VID")});
    TableView->setColumnHidden(VID, true);
    TableView->horizontalHeader()->setStretchLastSection(true);
    TableView->setItemDelegateForColumn(ViewPrice, new AmountDelegate(this));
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
    btnExit->setAutoDefault(false);
    btnSodor = new QPushButton(QStringLiteral("صدور Ctrl+S"));
    btnSodor->setObjectName(QStringLiteral("btnSodor"));
    btnSodor->setAutoDefault(false);
    connect(btnExit, &QPushButton::clicked, this, &TFPos_ShiftVajh::btnExitClick);
    connect(btnSodor, &QPushButton::clicked, this, &TFPos_ShiftVajh::btnSodorClick);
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
    FormCreate();
}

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
    if (!m_filled) {
        m_filled = true;
        fillRows();
    }
    TableView->setFocus();
    m_clock->start(1000);
}

void TFPos_ShiftVajh::fillRows()
{
    m_rows = LoadShiftVajhRows(m_conn);
    TableView->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        auto item = [](const QString& t, bool editable) {
            auto* i = new QTableWidgetItem(t);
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

Currency TFPos_ShiftVajh::total() const
{
    Currency t;
    for (const TShiftVajhRow& r : m_rows)
        t += r.amount;
    return t;
}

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

void TFPos_ShiftVajh::showTotal()
{
    const Currency t = total();
    Ed_Mandeh->setText(GroupAmountDigits(t));
    lblNum2Str->setText(AmountToWords(Currency::fromRials(t.whole())) + ShiftCloseTexts::Rial);
}

bool TFPos_ShiftVajh::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    auto* editor = qobject_cast<QLineEdit*>(watched);
    const bool plus = (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) ||
                      (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::ShiftModifier));
    if (editor && plus) {
        const auto typed = readAmount(editor->text());
        const Currency amount = typed ? *typed : Currency();
        editor->setText(formatAmount(AddTotalToAmount(amount, total())));
        return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        const int row = TableView->currentRow();
        QAbstractItemDelegate* delegate = TableView->itemDelegateForColumn(ViewPrice);
        if (editor)
            Q_EMIT delegate->commitData(editor);
        if (row >= TableView->rowCount() - 1) {
            if (editor)
                Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
            btnSodor->setFocus();
        } else {
            TableView->setCurrentCell(row + 1, ViewPrice);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFPos_ShiftVajh::btnExitClick()
{
    reject();
}

void TFPos_ShiftVajh::btnSodorClick()
{
    // An amount still being typed counts.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor && TableView->isAncestorOf(editor))
        Q_EMIT TableView->itemDelegateForColumn(ViewPrice)->commitData(editor);
    const QString warning = FShiftId == ActiveShiftId ? ShiftCloseTexts::ThisShiftWarning
                                                      : ShiftCloseTexts::EarlierShiftWarning;
    if (ShowQuestionMessage(warning + QStringLiteral("\r\n") + ShiftCloseTexts::GoOnQuestion,
                            mtWarning, mbYes | mbNo) == mrNo) {
        reject();
        return;
    }
    for (const TShiftVajhRow& r : m_rows)
        if (r.amount < Currency())
            return;
    if (total().isZero()) {
        ShowInfoMessage(ShiftCloseTexts::ZeroTotal);
        return;
    }
    CashSayByCashier = BuildCashSayByCashier(m_rows);
    accept();
}

} // namespace tavrik::app
