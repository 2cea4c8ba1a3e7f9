/*
 * Shows a modal dialog that takes term cheques for one payment header, writes them one at a time
 * and lists those already stored. An entry passes through CheckVajhModati, then SaveVajhModati,
 * and a successful save empties part of the form and rereads the grid and the totals from the
 * database. Keyboard control sits in eventFilter, which moves Enter from field to field and maps
 * the function keys. The caller must set FR_TmpVajhID before the window is shown, because the list
 * is read at that moment, and the account and FR_BestanCodeTarafHesab before a cheque is saved.
 * Cheques go through m_payments, while the bank names come from m_server.
 */
#include "retail/ui/UR_VajhModati.h"

#include "app/ui/UDefined_Value.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/Payment.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcPayment)

namespace tavrik::retail::ui {

namespace {

const QString kModatiLogSource = QStringLiteral("FR_VajhModati");

// A maxLength of 0 or less leaves Qt's own default limit in place. The direction is forced so that
// numbers and dates read left to right even in a right-to-left layout.
QLineEdit* ltrBox(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setLayoutDirection(Qt::LeftToRight);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter; both must count,
// since cashiers may type amounts on the keypad.
bool isModatiEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

TFR_VajhModati::TFR_VajhModati(QWidget* owner, db::Connection& payments, db::Connection& server)
    : QDialog(owner), m_payments(payments), m_server(server)
{
    setObjectName(QStringLiteral("FR_VajhModati"));
    setWindowTitle(ChequeTexts::Caption);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    L_CheqeAcc = new QLabel(this);
    L_CheqeAcc->setObjectName(QStringLiteral("L_CheqeAcc"));
    form->addRow(QStringLiteral("حساب چک دريافتي :"), L_CheqeAcc);
    const QString today = DateTimeToSolarText(Clock::now().date());
    // Display only: the box is disabled and its text is not among the values handed to the check
    // or the save.
    cxMaskEdit1 = ltrBox(this, "cxMaskEdit1", 10);
    cxMaskEdit1->setText(today);
    cxMaskEdit1->setEnabled(false);
    form->addRow(QStringLiteral("تاريخ ثبت سند :"), cxMaskEdit1);
    CxCheqeNo = ltrBox(this, "CxCheqeNo", 22);
    form->addRow(QStringLiteral("شماره چک :"), CxCheqeNo);
    CxPrice = tavrik::ui::MakeMoneyBox(this, "CxPrice", true);
    form->addRow(QStringLiteral("مبلغ چک:"), CxPrice);
    EdTarikh = ltrBox(this, "EdTarikh", 10);
    // The mask is set before the text so that the date is fitted into it. The slashes are fixed,
    // so the user types eight digits, and an untouched position shows as an underscore.
    EdTarikh->setInputMask(QStringLiteral("9999/99/99;_"));
    EdTarikh->setText(today);
    form->addRow(QStringLiteral("تاريخ :"), EdTarikh);
    CxBankName = new QComboBox(this);
    CxBankName->setObjectName(QStringLiteral("CxBankName"));
    // This has to come first: lineEdit() is null until the combo is editable. NoInsert keeps Enter
    // from adding typed text to the list, and removing Qt's completer leaves completion to
    // completeBankName alone.
    CxBankName->setEditable(true);
    CxBankName->setInsertPolicy(QComboBox::NoInsert);
    CxBankName->lineEdit()->setMaxLength(20);
    CxBankName->setCompleter(nullptr);
    auto* bankRow = new QHBoxLayout;
    bankRow->addWidget(CxBankName, 1);
    auto* picker = new QPushButton(QStringLiteral("..."), this);
    picker->setObjectName(QStringLiteral("BtnBankPicker"));
    // Without focus of its own, the button leaves the cursor in the field being typed and stays
    // out of the Tab order.
    picker->setFocusPolicy(Qt::NoFocus);
    bankRow->addWidget(picker);
    form->addRow(QStringLiteral("نـام بــــانک :"), bankRow);
    connect(picker, &QPushButton::clicked, this, &TFR_VajhModati::pickBankName);
    CxCheqeUserCode = ltrBox(this, "CxCheqeUserCode", 22);
    // The pattern also matches an empty text, so the box can be cleared. Digits stay text, which
    // keeps leading zeros.
    CxCheqeUserCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    form->addRow(QStringLiteral("پشت نويس :"), CxCheqeUserCode);
    CxJary = ltrBox(this, "CxJary", 22);
    form->addRow(QStringLiteral("جاري :"), CxJary);
    cxCheqeDesk = new QLineEdit(this);
    cxCheqeDesk->setObjectName(QStringLiteral("cxCheqeDesk"));
    form->addRow(QStringLiteral("شـــرح چک :"), cxCheqeDesk);
    root->addLayout(form);

    auto* buttons = new QHBoxLayout;
    BtnSave = new QPushButton(QStringLiteral("ثبت چک = F2"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnClear = new QPushButton(QStringLiteral("انصراف از ثبت چک = F2"), this);
    BtnClear->setObjectName(QStringLiteral("BtnClear"));
    BtnBack = new QPushButton(QStringLiteral("بازگشت = Esc"), this);
    BtnBack->setObjectName(QStringLiteral("BtnBack"));
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClear);
    buttons->addWidget(BtnBack);
    root->addLayout(buttons);

    auto* header = new QPushButton(QStringLiteral(" F3 = حذف چک"), this);
    header->setObjectName(QStringLiteral("BtnDelete"));
    header->setFocusPolicy(Qt::NoFocus);
    root->addWidget(header);
    cxGrid1 = new QTableWidget(0, 5, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setHorizontalHeaderLabels({QStringLiteral("تاريخ"), QStringLiteral("شماره"),
                                        QStringLiteral("مبلغ"), QStringLiteral("شرح چک"),
                                        QStringLiteral("از بانک")});
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    root->addWidget(cxGrid1);
    auto* totals = new QHBoxLayout;
    L_Tedad = new QLabel(QStringLiteral("0"), this);
    L_Tedad->setObjectName(QStringLiteral("L_Tedad"));
    L_SumPrice = new QLabel(QStringLiteral("0"), this);
    L_SumPrice->setObjectName(QStringLiteral("L_SumPrice"));
    totals->addWidget(new QLabel(QStringLiteral("تــــعداد :"), this));
    totals->addWidget(L_Tedad);
    totals->addWidget(new QLabel(QStringLiteral("مبـــــلغ :"), this));
    totals->addWidget(L_SumPrice);
    root->addLayout(totals);

    connect(BtnSave, &QPushButton::clicked, this, [this] {
        if (CheckVajhModati())
            SaveVajhModati();
    });
    connect(BtnClear, &QPushButton::clicked, this, &TFR_VajhModati::ClearChequeEntry);
    // Leaving answers Accepted, as Esc does. Cheques are written when they are saved, so nothing
    // waits for this moment, and the result does not tell whether a cheque was entered.
    connect(BtnBack, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(header, &QPushButton::clicked, this, &TFR_VajhModati::DeleteSelectedCheque);
    // textEdited fires for the user's typing and not for setText, so the completion does not call
    // itself when it fills in a name.
    connect(CxBankName->lineEdit(), &QLineEdit::textEdited, this,
            &TFR_VajhModati::completeBankName);

    // The bank names: the fixed items, then the lookup list.
    m_bankNotes = {QStringLiteral("ملي"), QStringLiteral("صادرات"),  QStringLiteral("سپه"),
                   QStringLiteral("ملت"), QStringLiteral("کشاورزي"), QStringLiteral("تجارت")};
    // A database error is logged and the window still opens, with the fixed names and whatever
    // rows were read before the failure. Names already present are skipped, so a fixed name that
    // is also in the table appears once.
    try {
        // The list the bank lookup window keeps (the kind after it is the list of cities).
        const app::TDefinedValueList banks = app::DefinedValueList(app::DFT_Bank);
        db::Query q(m_server, QStringLiteral("SELECT ID, Num, Note FROM Defined_Value WHERE Kind "
                                             "= :K AND Typ = :T ORDER BY Num"));
        q.bind(QStringLiteral("K"), banks.Kind).bind(QStringLiteral("T"), banks.Typ).exec();
        while (q.next())
            if (!m_bankNotes.contains(q.at(2).toString()))
                m_bankNotes << q.at(2).toString();
    } catch (const db::DbError& e) {
        app::LogFormError(kModatiLogSource, e);
    }
    CxBankName->addItems(m_bankNotes);
    // Adding items to an empty combo makes the first one current, which would preselect a bank.
    // Index -1 and an empty edit text make the user choose.
    CxBankName->setCurrentIndex(-1);
    CxBankName->setEditText(QString());

    // Must stay after the last widget is created, since findChildren sees just the widgets that
    // exist now. A field added below this loop would miss the Enter order and the function keys.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// The label is also the storage: the check and the save read the account back from its text.
void TFR_VajhModati::setChequeAccount(const QString& account)
{
    L_CheqeAcc->setText(account);
}

// The list and totals are loaded here because the constructor is not given the payment header's
// id.
void TFR_VajhModati::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    refreshList();
    RefreshChequeTotals();
    CxCheqeNo->setFocus();
}

// Answers nullptr for None, in which case the caller shows the message and leaves the focus where
// it was.
QWidget* TFR_VajhModati::fieldWidget(ChequeField f) const
{
    switch (f) {
    case ChequeField::ChequeNo:
        return CxCheqeNo;
    case ChequeField::Amount:
        return CxPrice;
    case ChequeField::DueDate:
        return EdTarikh;
    case ChequeField::Bank:
        return CxBankName;
    case ChequeField::Desc:
        return cxCheqeDesk;
    case ChequeField::Jary:
        return CxJary;
    case ChequeField::None:
        break;
    }
    return nullptr;
}

bool TFR_VajhModati::CheckVajhModati()
{
    // The retail:: prefix is needed, because the bare name would find this member function. The
    // braces fill the struct by position, so the order of the texts must match its fields, here
    // and in SaveVajhModati.
    const ChequeCheck c = retail::CheckVajhModati(
        {L_CheqeAcc->text(), CxCheqeNo->text(), CxPrice->text(), EdTarikh->text(),
         CxBankName->currentText(), CxCheqeUserCode->text(), CxJary->text(), cxCheqeDesk->text()});
    if (c.ok)
        return true;
    ShowInfoMessage(c.message);
    if (QWidget* w = fieldWidget(c.focus)) {
        w->setFocus();
        // The bank field is a combo box, so the cast gives null and it receives the focus without
        // a selection.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
    }
    return false;
}

// Does no checking itself, so callers run CheckVajhModati first, as the button, F2 and Enter in
// the description do. Answers true just for a result of 1; on an exception, -1 or another value
// the typed entry stays in the form for another try.
bool TFR_VajhModati::SaveVajhModati()
{
    int rv = 0;
    try {
        rv = retail::SaveVajhModati(m_payments, FR_TmpVajhID, FR_BestanCodeTarafHesab,
                                    {L_CheqeAcc->text(), CxCheqeNo->text(), CxPrice->text(),
                                     EdTarikh->text(), CxBankName->currentText().trimmed(),
                                     CxCheqeUserCode->text(), CxJary->text(), cxCheqeDesk->text()});
    } catch (const db::DbError& e) {
        app::LogFormError(kModatiLogSource, e);
        ShowInfoMessage(PaymentTexts::InsertError + u'\r' + e.nativeCode() + u'\r' + e.message());
        return false;
    }
    if (rv == -1) {
        ShowInfoMessage(ChequeTexts::SaveFailed);
        return false;
    }
    if (rv != 1)
        return false;
    ClearChequeEntry();
    refreshList();
    RefreshChequeTotals();
    // Logged after the totals are reread, so the count and sum include the new cheque.
    qCInfo(lcPayment).noquote() << "cheque saved" << m_totals.count << m_totals.sum.whole();
    return true;
}

// The bank and CxJary are left as they are, so several cheques from one account can be typed in a
// row. The due date goes back to today and the focus to the cheque number, ready for the next
// entry.
void TFR_VajhModati::ClearChequeEntry()
{
    EdTarikh->setText(DateTimeToSolarText(Clock::now().date()));
    CxCheqeNo->clear();
    CxPrice->clear();
    CxCheqeUserCode->clear();
    cxCheqeDesk->clear();
    CxCheqeNo->setFocus();
}

// After a read error the list is empty, so the grid is cleared rather than left with old rows.
void TFR_VajhModati::refreshList()
{
    QList<ChequeLine> lines;
    try {
        lines = ChequeLines(m_payments, FR_TmpVajhID);
    } catch (const db::DbError& e) {
        app::LogFormError(kModatiLogSource, e);
    }
    cxGrid1->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const ChequeLine& l = lines[r];
        const QStringList texts = {l.Shdate, l.V_No, PaymentAmountText(l.V_Price), l.V_Desc,
                                   l.Ch_Place};
        for (int c = 0; c < texts.size(); ++c) {
            auto* it = new QTableWidgetItem(texts[c]);
            // The row's V_SysNo travels with its cells; DeleteSelectedCheque reads it from column
            // 0 to know which cheque to delete.
            it->setData(Qt::UserRole, qlonglong(l.V_SysNo));
            cxGrid1->setItem(r, c, it);
        }
    }
}

// On a read error m_totals keeps its previous values and the labels show those again, unlike the
// grid, which goes empty.
void TFR_VajhModati::RefreshChequeTotals()
{
    try {
        m_totals = ReadChequeTotals(m_payments, FR_TmpVajhID);
    } catch (const db::DbError& e) {
        app::LogFormError(kModatiLogSource, e);
    }
    L_Tedad->setText(QString::number(m_totals.count));
    L_SumPrice->setText(MoneyTextRial(m_totals.sum));
}

void TFR_VajhModati::DeleteSelectedCheque()
{
    if (cxGrid1->rowCount() == 0) {
        ShowInfoMessage(ChequeTexts::NothingToDelete);
        return;
    }
    // currentRow is -1 when no row is current, and max turns that into 0, so the first cheque is
    // taken. The empty grid was handled above, so row 0 exists.
    const int row = std::max(0, cxGrid1->currentRow());
    const qint64 sysNo = cxGrid1->item(row, 0)->data(Qt::UserRole).toLongLong();
    try {
        DeleteCheque(m_payments, FR_TmpVajhID, sysNo);
    } catch (const db::DbError& e) {
        app::LogFormError(kModatiLogSource, e);
        ShowInfoMessage(e.message());
    }
    // Runs after a failed delete too, so the grid shows what the database really holds.
    refreshList();
    RefreshChequeTotals();
}

void TFR_VajhModati::pickBankName()
{
    app::TFDefined_Value d(this, &m_server);
    d.Defined_Value_Type = app::DFT_Bank;
    if (d.exec() != QDialog::Accepted)
        return;
    const QString note = d.GetSelectedNote();
    // A name new to this window joins both lists: m_bankNotes feeds the completion and the combo
    // feeds the drop-down.
    if (!note.isEmpty() && !m_bankNotes.contains(note)) {
        m_bankNotes << note;
        CxBankName->addItem(note);
    }
    edFromCode = true;
    CxBankName->setEditText(note);
    edFromCode = false;
    // An empty note clears the bank box and keeps the user there; a chosen one moves on to CxJary,
    // passing over CxCheqeUserCode.
    if (note.isEmpty())
        CxBankName->setFocus();
    else
        CxJary->setFocus();
}

// Completes the typed start with the first name in m_bankNotes that begins with it, so list order
// decides between similar names. One letter typed against a three-letter name gives
// setSelection(1, 2): the added two letters are selected, and the next key replaces them. A name
// typed in full is left alone.
void TFR_VajhModati::completeBankName(const QString& typed)
{
    // The flag is used up here: eventFilter sets it on Delete or Backspace, this edit is skipped,
    // and the next typed letter completes again. Otherwise the erased letters would come straight
    // back.
    if (edFromCode || typed.isEmpty()) {
        edFromCode = false;
        return;
    }
    for (const QString& note : m_bankNotes) {
        if (note.startsWith(typed, Qt::CaseSensitive)) {
            if (note.size() > typed.size()) {
                edFromCode = true;
                QLineEdit* e = CxBankName->lineEdit();
                e->setText(note);
                e->setSelection(int(typed.size()), int(note.size() - typed.size()));
                edFromCode = false;
            }
            return;
        }
    }
}

// Runs when Enter is pressed in the date box. Leaving by Tab or mouse bypasses it, and the date is
// then looked at when the cheque is checked for saving.
bool TFR_VajhModati::checkDueDateOnLeave()
{
    if (IsValidSolarDateText(EdTarikh->text()))
        return true;
    ShowInfoMessage(ChequeTexts::BadDate);
    EdTarikh->setFocus();
    // Selects from the third character, so in 1403/05/12 the leading 14 stays and typing replaces
    // 03/05/12. The length passed is longer than what remains, and Qt stops at the end of the
    // text.
    EdTarikh->setSelection(2, int(EdTarikh->text().size()));
    return false;
}

bool TFR_VajhModati::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && watched == cxCheqeDesk) {
        // The description is rebuilt at each focus-in so that it follows a changed number or date;
        // a text typed by hand is replaced when the focus returns.
        cxCheqeDesk->setText(DefaultChequeDesc(CxCheqeNo->text(), EdTarikh->text()));
    }
    if (e->type() == QEvent::FocusIn && watched == EdTarikh)
        QTimer::singleShot(0, EdTarikh,
                           [this] { EdTarikh->setSelection(2, int(EdTarikh->text().size())); });
    if (e->type() != QEvent::KeyPress || !isVisible())
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Escape:
        // Handled here so that QDialog does not turn Esc into a rejected result.
        done(Accepted);
        return true;
    case Qt::Key_F2:
        if (CheckVajhModati())
            SaveVajhModati();
        return true;
    case Qt::Key_F3:
        DeleteSelectedCheque();
        return true;
    case Qt::Key_F4:
        ClearChequeEntry();
        return true;
    default:
        break;
    }
    // The key may arrive at the combo or at its inner line edit, so both are tested. An empty box
    // does not set the flag, since no edit would follow to use it up and the next letter would go
    // uncompleted.
    if (watched == CxBankName->lineEdit() || watched == CxBankName) {
        if ((k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) &&
            !CxBankName->currentText().isEmpty())
            edFromCode = true;
    }
    if (k->key() == Qt::Key_Down && (watched == CxCheqeNo || watched == cxCheqeDesk)) {
        cxGrid1->setFocus();
        return true;
    }
    if (!isModatiEnter(k))
        return QDialog::eventFilter(watched, e);
    // Enter walks number, amount, due date, bank, CxCheqeUserCode, CxJary, description. In the
    // description it saves if the text is not blank, and a successful save puts the focus back on
    // the number.
    if (watched == CxCheqeNo) {
        CxPrice->setFocus();
    } else if (watched == CxPrice) {
        EdTarikh->setFocus();
    } else if (watched == EdTarikh) {
        if (checkDueDateOnLeave())
            CxBankName->setFocus();
    } else if (watched == CxBankName || watched == CxBankName->lineEdit()) {
        CxCheqeUserCode->setFocus();
    } else if (watched == CxCheqeUserCode) {
        CxJary->setFocus();
    } else if (watched == CxJary) {
        cxCheqeDesk->setFocus();
    } else if (watched == cxCheqeDesk) {
        if (!cxCheqeDesk->text().trimmed().isEmpty() && CheckVajhModati())
            SaveVajhModati();
    } else {
        // On other widgets, such as the buttons and the grid, Enter keeps its normal Qt meaning.
        // The branches above consume the key so that it cannot also press a default button.
        return QDialog::eventFilter(watched, e);
    }
    return true;
}

} // namespace tavrik::retail::ui
