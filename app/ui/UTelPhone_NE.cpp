/*
 * Builds the phone-book card dialog, moves the user through it by keyboard and lets it close with
 * OK only when the entries pass the checks. The constructor creates the boxes, records the Enter
 * order in m_next and puts an event filter on the child widgets, so the keys are handled in one
 * place. The OK button and Ctrl+S both end in ConfirmClick, which reads the database for
 * duplicates but writes nothing. A caller changing a card has to set GuyCode before the user
 * confirms, because the duplicate queries use it to recognise the card itself.
 */
#include "app/ui/UTelPhone_NE.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "app/ui/UDefined_Value.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/win/KeyboardLayout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tavrik::app {

using db::Query;
namespace TT = TelTexts;

std::function<QString(QWidget*, db::Connection&)> TFTelPhone_NE::PickJobGroup =
    [](QWidget* owner, db::Connection& c) {
        TFDefined_Value w(owner, &c);
        w.Defined_Value_Type = DFT_Guys_Asnaf;
        return w.exec() == mrOk ? w.GetSelectedNote() : QString();
    };

namespace {

// What displayText() gives for the birth-date box when nothing is typed: the mask's two slashes
// with its blank character, a space, in the eight digit places. It has to change together with the
// input mask set in the constructor.
const QString kEmptyDate = QStringLiteral("    /  /  ");

} // namespace

// The dialog keeps a reference to the connection, so the connection must outlive it. With a null
// argument FDM1 is dereferenced, so the data module has to exist by then.
TFTelPhone_NE::TFTelPhone_NE(QWidget* AOwner, db::Connection* connection)
    : QDialog(AOwner), m_conn(connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FTelPhone_NE"));
    setWindowTitle(TT::Caption);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    // Each call also appends a form row, so the order of the calls below is the order on screen.
    auto box = [this, form](const char* name, const QString& title, int maxLength,
                            bool leftToRight) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->setLayoutDirection(leftToRight ? Qt::LeftToRight : Qt::RightToLeft);
        form->addRow(title, e);
        return e;
    };
    // Phones take digits (of any script) and the minus sign; web and e-mail Latin letters,
    // the full stop and the at sign.
    auto* phone = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9\u06F0-\u06F9\u0660-\u0669-]*")), this);
    auto* latin =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z.@]*")), this);
    E_NAME = box("E_NAME", QStringLiteral("نام و فاميل:"), 50, false);
    E_DATE_TAVALOD = box("E_DATE_TAVALOD", QStringLiteral("تاريخ تولد :"), 10, true);
    // Each 0 in the mask permits a digit without requiring it, so an empty or half-filled date can
    // be left; ConfirmClick judges it later.
    E_DATE_TAVALOD->setInputMask(QStringLiteral("0000/00/00; "));
    E_TEL_1 = box("E_TEL_1", QStringLiteral("تلفن اول:"), 15, true);
    E_MOBIL = box("E_MOBIL", QStringLiteral("هــــــمراه :"), 15, true);
    E_TEL_2 = box("E_TEL_2", QStringLiteral("تلفن دوم:"), 15, true);
    E_FAX = box("E_FAX", QStringLiteral("فـــکس:"), 15, true);
    E_WEB = box("E_WEB", QStringLiteral("سايــــــت:"), 50, true);
    E_MAIL = box("E_MAIL", QStringLiteral("پست الکترونيک:"), 50, true);
    E_NAME_SHERKAT = box("E_NAME_SHERKAT", QStringLiteral("نام :"), 50, false);
    ComboBox = new QComboBox(this);
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    form->addRow(QStringLiteral("گروه شغلي :"), ComboBox);
    E_SHOGHL = box("E_SHOGHL", QStringLiteral("عنوان شغلي :"), 50, false);
    E_TEL_SHERKAT = box("E_TEL_SHERKAT", QStringLiteral("تلفن :"), 15, true);
    E_ADRESS_SHERKAT = box("E_ADRESS_SHERKAT", QStringLiteral("آدرس :"), 220, false);
    E_TEL_HOME = box("E_TEL_HOME", QStringLiteral("تلفن :"), 15, true);
    E_ADRESS_HOME = box("E_ADRESS_HOME", QStringLiteral("آدرس :"), 220, false);
    E_NOTE = box("E_NOTE", QStringLiteral("شرح :"), 245, false);
    // The validators limit typing only. Text put in with setText is not filtered, and an empty box
    // is acceptable to both patterns, so required entries are checked in ConfirmClick.
    for (QLineEdit* e : {E_TEL_1, E_TEL_2, E_MOBIL, E_FAX, E_TEL_SHERKAT, E_TEL_HOME})
        e->setValidator(phone);
    E_WEB->setValidator(latin);
    E_MAIL->setValidator(latin);

    Btn_Ok = new QPushButton(QStringLiteral("تأييد   Ctrl+S"), this);
    Btn_Ok->setObjectName(QStringLiteral("Btn_Ok"));
    Btn_Cancel = new QPushButton(QStringLiteral("انصراف   Esc"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {Btn_Ok, Btn_Cancel}) {
        // Without this QDialog could treat Enter as a press of one of the buttons, while here
        // Enter walks through the boxes.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    connect(Btn_Ok, &QPushButton::clicked, this, &TFTelPhone_NE::ConfirmClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Btn_Ok ends the chain and has no successor, so Enter on it clicks it. Btn_Cancel is left out
    // and is not reached by Enter.
    const QList<QWidget*> order = {
        E_NAME,   E_DATE_TAVALOD, E_TEL_1,          E_MOBIL,        E_TEL_2,
        E_FAX,    E_WEB,          E_MAIL,           E_NAME_SHERKAT, ComboBox,
        E_SHOGHL, E_TEL_SHERKAT,  E_ADRESS_SHERKAT, E_TEL_HOME,     E_ADRESS_HOME,
        E_NOTE,   Btn_Ok};
    for (int i = 0; i + 1 < order.size(); ++i)
        m_next.insert(order[i], order[i + 1]);
    // findChildren sees only the widgets that exist now, so this has to stay after the last one is
    // created.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // The combo box has no text yet, so this leaves nothing selected; the first group is then
    // chosen as the starting value.
    refreshJobGroups();
    if (ComboBox->count() > 0)
        ComboBox->setCurrentIndex(0);
}

// Remembers the selection by its text, not its ID, since clear() drops the items and their data. A
// group that was renamed or removed is not found, which leaves index -1, and jobGroup() then
// answers 0.
void TFTelPhone_NE::refreshJobGroups()
{
    const QString shown = ComboBox->currentText();
    ComboBox->clear();
    Query q(m_conn, QStringLiteral("SELECT ID, Num, Note FROM Defined_Value WHERE Kind = 14 "
                                   "ORDER BY Num"));
    q.exec();
    while (q.next())
        ComboBox->addItem(q[u"Note"].toString(), QVariant::fromValue(q[u"ID"].toInt64()));
    ComboBox->setCurrentIndex(shown.isEmpty() ? -1 : ComboBox->findText(shown));
}

qint64 TFTelPhone_NE::jobGroup() const
{
    return ComboBox->currentIndex() >= 0 ? ComboBox->currentData().toLongLong() : 0;
}

void TFTelPhone_NE::refuse(const QString& message, QWidget* focus)
{
    // The message comes first so that the focus is set after it has been dealt with and stays on
    // the box to correct.
    ShowInfoMessage(message);
    focus->setFocus();
}

// Checks one entry after another and stops at the first refusal, so the user sees one message at a
// time. The name, the first phone and the job group are required; the birth date and e-mail are
// checked only when filled in.
void TFTelPhone_NE::ConfirmClick()
{
    const QString name = E_NAME->text().trimmed();
    if (name.isEmpty())
        return refuse(TT::NoName, E_NAME);
    {
        // This edition counts every card, the one being changed too.
        Query q(m_conn, QStringLiteral("SELECT RowId FROM Telephone WHERE T_Name = :N AND "
                                       "COALESCE(Mobile, '') = :M AND (:Every = 1 OR RowId <> "
                                       ":G)"));
        // Name and mobile are compared as a pair, so the same name with another mobile number
        // passes. A stored NULL mobile counts as empty text. Every = 1 makes the last condition
        // true for each row; with 0 the row whose RowId is GuyCode is left out.
        q.bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("M"), E_MOBIL->text().trimmed())
            .bind(QStringLiteral("Every"), IsEdition("TAVRIK") ? 1 : 0)
            .bind(QStringLiteral("G"), GuyCode);
        if (q.first())
            return refuse(TT::DuplicateName, E_NAME);
    }
    // displayText() keeps the mask's blanks; text() drops them and would give "//" for an
    // untouched box, which would not match kEmptyDate.
    if (E_DATE_TAVALOD->displayText() != kEmptyDate &&
        !IsValidSolarDateText(E_DATE_TAVALOD->text().trimmed()))
        return refuse(TT::BadBirthDate, E_DATE_TAVALOD);
    const QString tel = E_TEL_1->text().trimmed();
    if (tel.isEmpty())
        return refuse(TT::NoPhone, E_TEL_1);
    {
        // Here the card being changed is left out in every edition: with GuyCode 7, row 7 may keep
        // its number but row 8 with the same number causes a refusal. Only the first phone is
        // compared.
        Query q(m_conn,
                QStringLiteral("SELECT RowId FROM Telephone WHERE Tel_1 = :T AND RowId <> :G"));
        q.bind(QStringLiteral("T"), tel).bind(QStringLiteral("G"), GuyCode);
        if (q.first())
            return refuse(TT::DuplicatePhone, E_TEL_1);
    }
    if (!E_MAIL->text().isEmpty() && !E_MAIL->text().contains(u'@'))
        return refuse(TT::BadMail, E_MAIL);
    // Also reached when the list is empty or a reload lost the selection. The list is opened for
    // the user, which refuse() does not do.
    if (jobGroup() == 0) {
        ShowInfoMessage(TT::NoJobGroup);
        ComboBox->setFocus();
        ComboBox->showPopup();
        return;
    }
    done(mrOk);
}

std::function<void()> TFTelPhone_NE::NextKeyboardLayout = [] { win::ActivateNextKeyboardLayout(); };

// Returning true consumes a key, so neither the widget nor QDialog acts on it again. Focus events
// go on to the base class, because the boxes still need them.
bool TFTelPhone_NE::eventFilter(QObject* watched, QEvent* event)
{
    // The web and e-mail boxes are typed in Latin letters: the layout changes on the way in
    // and back on the way out.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        (watched == E_WEB || watched == E_MAIL) && NextKeyboardLayout)
        NextKeyboardLayout();
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (k->key() == Qt::Key_Escape) {
            done(mrCancel);
            return true;
        }
        if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_S) {
            ConfirmClick();
            return true;
        }
        if (w == ComboBox && k->key() == Qt::Key_F2) {
            const QString picked = PickJobGroup ? PickJobGroup(this, m_conn) : QString();
            // The list is read again before the picked text is looked up, so that a group added in
            // the lookup window can be found. After a cancel the reload keeps the earlier
            // selection if it is still listed.
            refreshJobGroups();
            if (!picked.isEmpty())
                ComboBox->setCurrentIndex(ComboBox->findText(picked));
            if (!ComboBox->currentText().isEmpty())
                E_SHOGHL->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Buttons come before the m_next lookup, so Enter on either button clicks it. A widget
            // without a successor falls through to the base class.
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                b->click();
                return true;
            }
            if (QWidget* next = m_next.value(w)) {
                next->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::app
