/*
 * Collects the unit, rate, name, prices and codes of one sector goods in a modal form. The caller
 * sets SelectedKalaName and KindForm, calls FillFrom when the goods already exists, runs exec()
 * and reads entry() once it is accepted. Confirming only validates the input; saving the goods is
 * left to the caller, while a new unit is created directly from here. An event filter moves the
 * focus from field to field on Enter and confirms at the end.
 */
#include "goods/ui/sector/UKalaSector_NE.h"

#include "app/Access.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/master/GoodsUnits.h"
#include "goods/ui/master/MasterDialogs.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

using tavrik::ui::MakeButton;

// The units are loaded here rather than on show, because FillFrom runs before exec() and looks its
// unit up in the list. The texts that need SelectedKalaName wait for showEvent, as the caller sets
// it after construction.
TFKalaSector_NE::TFKalaSector_NE(QWidget* owner, db::Connection& c, int masterUnit)
    : QDialog(owner), m_conn(c), m_masterUnit(masterUnit)
{
    setObjectName(QStringLiteral("FKalaSector_NE"));
    setWindowTitle(QStringLiteral("ايجاد و اصلاح کالاي جرء"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    LbHeading = new QLabel(this);
    LbHeading->setObjectName(QStringLiteral("LbHeading"));
    LookupUnit1 = new QComboBox(this);
    LookupUnit1->setObjectName(QStringLiteral("LookupUnit1"));
    BtnNewUnit = MakeButton(this, "BtnNewUnit", QStringLiteral("ايجاد واحد جديد F2"), {}, {},
                            tavrik::ui::ButtonKeys::NoFocus);
    Cx_Nerkh = tavrik::ui::MakeMoneyBox(this, "Cx_Nerkh");
    Cx_Name = tavrik::ui::MakeTextBox(this, "Cx_Name", 250);
    Cx_Khardi = tavrik::ui::MakeMoneyBox(this, "Cx_Khardi");
    Cx_Forosh = tavrik::ui::MakeMoneyBox(this, "Cx_Forosh");
    CxKalaCodeUser = new QLineEdit(this);
    CxKalaCodeUser->setObjectName(QStringLiteral("CxKalaCodeUser"));
    CxKalaCodeUser->setMaxLength(30);
    CxKalaCodeFani = new QLineEdit(this);
    CxKalaCodeFani->setObjectName(QStringLiteral("CxKalaCodeFani"));
    CxKalaCodeFani->setMaxLength(30);
    BtnOk = MakeButton(this, "BtnOk", QStringLiteral("تاييد    Ctrl+S"), {}, {},
                       tavrik::ui::ButtonKeys::NoFocus);
    BtnCancel = MakeButton(this, "BtnCancel", QStringLiteral("انصراف    Esc"), {}, {},
                           tavrik::ui::ButtonKeys::NoFocus);
    auto* form = new QFormLayout;
    auto* unit = new QHBoxLayout;
    unit->addWidget(LookupUnit1, 1);
    unit->addWidget(BtnNewUnit);
    form->addRow(QStringLiteral("واحد :"), unit);
    form->addRow(QStringLiteral("نرخ تبديل :"), Cx_Nerkh);
    form->addRow(QStringLiteral("نام کالاي جزء :"), Cx_Name);
    form->addRow(QStringLiteral("قيمت خــــريد :"), Cx_Khardi);
    form->addRow(QStringLiteral("قيمت فــروش :"), Cx_Forosh);
    form->addRow(QStringLiteral("کد کاربر :"), CxKalaCodeUser);
    form->addRow(QStringLiteral("کد فني :"), CxKalaCodeFani);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(LbHeading);
    main->addLayout(form);
    main->addLayout(buttons);
    resize(520, 330);
    // Numbers and codes are typed left to right although the form itself runs right to left; the
    // name keeps the form's direction.
    for (QLineEdit* e : {static_cast<QLineEdit*>(Cx_Nerkh), static_cast<QLineEdit*>(Cx_Khardi),
                         static_cast<QLineEdit*>(Cx_Forosh), CxKalaCodeUser, CxKalaCodeFani})
        e->setLayoutDirection(Qt::LeftToRight);
    connect(BtnOk, &QPushButton::clicked, this, &TFKalaSector_NE::OkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnNewUnit, &QPushButton::clicked, this, &TFKalaSector_NE::NewUnitClick);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TFKalaSector_NE::OkClick);
    // activated comes only from a choice by the user, not from setCurrentIndex, so loadUnits and
    // FillFrom do not overwrite the name. Choosing "Box" for the master "Tea" gives "Tea - Box",
    // replacing whatever was typed.
    connect(LookupUnit1, &QComboBox::activated, this, [this] {
        Cx_Name->setText(LookupUnit1->currentIndex() < 0
                             ? QString()
                             : SelectedKalaName + QStringLiteral(" - ") +
                                   LookupUnit1->currentText());
        Cx_Nerkh->setFocus();
    });
    for (QWidget* w : std::initializer_list<QWidget*>{LookupUnit1, Cx_Nerkh, Cx_Name, Cx_Khardi,
                                                      Cx_Forosh, CxKalaCodeUser, CxKalaCodeFani})
        w->installEventFilter(this);
    loadUnits();
}

// Lists the units except the master's own. The selection is kept by unit code, because a new name
// can shift the positions in the sorted list; with no earlier choice, or a unit no longer listed,
// nothing is selected.
void TFKalaSector_NE::loadUnits()
{
    const QVariant keep = LookupUnit1->currentData();
    LookupUnit1->clear();
    db::Query q(m_conn, QStringLiteral("SELECT U_Code1, Name FROM Unit1 WHERE U_Code1 <> :U "
                                       "ORDER BY Name"));
    q.bind(QStringLiteral("U"), m_masterUnit).exec();
    while (q.next())
        LookupUnit1->addItem(q.at(1).toString(), q.at(0).toInt());
    LookupUnit1->setCurrentIndex(keep.isValid() ? LookupUnit1->findData(keep) : -1);
}

// Shows a stored goods and locks all but the rate. If the code is not found it returns early, with
// the fields unchanged and still enabled.
void TFKalaSector_NE::FillFrom(const QString& K_Code, const QString& rateText)
{
    db::Query q(m_conn, QStringLiteral("SELECT K_Name1, U_Code1, K_PrKH, K_PrFo, K_CodeUser, "
                                       "K_CodeFani FROM KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), K_Code);
    if (!q.first())
        return;
    Cx_Name->setText(q.at(0).toString());
    const int unit = q.at(1).toInt();
    // The goods may carry a unit that loadUnits left out, such as the master's own. Adding it lets
    // findData succeed below, so entry() returns the real unit code instead of 0. Without a name
    // in Unit1, the code itself is shown.
    if (LookupUnit1->findData(unit) < 0) {
        db::Query u(m_conn, QStringLiteral("SELECT Name FROM Unit1 WHERE U_Code1 = :U"));
        u.bind(QStringLiteral("U"), unit);
        LookupUnit1->addItem(u.first() ? u.at(0).toString() : QString::number(unit), unit);
    }
    LookupUnit1->setCurrentIndex(LookupUnit1->findData(unit));
    Cx_Khardi->setText(q.at(2).toCurrency().toString());
    Cx_Forosh->setText(q.at(3).toCurrency().toString());
    CxKalaCodeUser->setText(q.at(4).toString());
    CxKalaCodeFani->setText(q.at(5).toString());
    Cx_Nerkh->setText(rateText);
    // Only the rate is typed for a change or a link.
    for (QWidget* w : std::initializer_list<QWidget*>{LookupUnit1, BtnNewUnit, Cx_Name, Cx_Khardi,
                                                      Cx_Forosh, CxKalaCodeUser, CxKalaCodeFani})
        w->setEnabled(false);
}

void TFKalaSector_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    LbHeading->setText(QStringLiteral("انتخاب واحد جز براي كالاي ") + u' ' + SelectedKalaName);
    // For a new goods the master's name is a starting text, until a chosen unit extends it. A name
    // already present is kept.
    if (KindForm == 0 && Cx_Name->text().isEmpty())
        Cx_Name->setText(SelectedKalaName);
    // FillFrom disables the unit box, and a disabled widget cannot take the focus, so the cursor
    // then starts in the rate.
    if (LookupUnit1->isEnabled())
        LookupUnit1->setFocus();
    else
        Cx_Nerkh->setFocus();
}

// Takes a snapshot of the fields without judging them. No chosen unit becomes 0, the rate stays as
// text for CheckSectorEntry to read, and a price box without a value gives a default Currency().
sector::SectorEntry TFKalaSector_NE::entry() const
{
    sector::SectorEntry e;
    e.U_Code1 = LookupUnit1->currentIndex() < 0 ? 0 : LookupUnit1->currentData().toInt();
    e.rateText = Cx_Nerkh->text();
    e.name = Cx_Name->text();
    e.purchase = Cx_Khardi->currency().value_or(Currency());
    e.sale = Cx_Forosh->currency().value_or(Currency());
    e.codeUser = CxKalaCodeUser->text();
    e.codeFani = CxKalaCodeFani->text();
    return e;
}

// The single way to acceptance, shared by the button, Ctrl+S and Enter. A refusal leaves the form
// open with its contents, so the caller only sees an entry that passed the check.
void TFKalaSector_NE::OkClick()
{
    const QString why = sector::CheckSectorEntry(entry());
    if (!why.isEmpty()) {
        ShowInfoMessage(why);
        // The message text also identifies the faulty field. A reason other than a missing unit or
        // rate sends the cursor to the name, so a new kind of refusal needs its own branch here.
        if (why == sector::SectorText::NoUnit)
            LookupUnit1->setFocus();
        else if (why == sector::SectorText::NoRate)
            Cx_Nerkh->setFocus();
        else
            Cx_Name->setFocus();
        return;
    }
    accept();
}

// Needs the right to create units, which is separate from the sector goods rights checked by the
// calling dialog. A cancelled or blank name ends it without a change.
void TFKalaSector_NE::NewUnitClick()
{
    if (!app::UserAccess.F_Unit.contains(app::TI_Create)) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    QString name;
    if (!InputTextBox({}, QStringLiteral("ايجاد واحد"), QStringLiteral("نام واحد :"), QString(),
                      name) ||
        name.trimmed().isEmpty())
        return;
    const master::MasterResult r =
        master::CreateUnit(m_conn, app::UserAccess, name.trimmed(), false, {}, objectName());
    if (r.done())
        ShowInfoMessage(QStringLiteral("واحد جديد با موفقيت ايجاد شد"));
    else
        ShowMessages(r);
    // Reloaded before the selection, since the new unit is not in the list until then. After a
    // failure the reload simply restores the previous choice.
    loadUnits();
    // The items hold their codes as int, so the returned text is converted to match them in
    // findData.
    if (r.done())
        LookupUnit1->setCurrentIndex(LookupUnit1->findData(r.newCode.toInt()));
    LookupUnit1->setFocus();
    // Setting the index in code does not emit activated, so the name is not rebuilt yet;
    // confirming the unit in the opened list does that and moves on to the rate.
    LookupUnit1->showPopup();
}

// Esc is caught here because QDialog would close at once. With no unit chosen it closes without a
// question; otherwise only the answer 6 closes it. The result 3 differs from Accepted, so callers
// treat it as a cancel.
void TFKalaSector_NE::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        if (LookupUnit1->currentIndex() < 0 ||
            ShowQuestionMessage(QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي "
                                               "خواهيد از اين قسمت خارج شويد")) == 6)
            done(3); // Abort
        return;
    }
    QDialog::keyPressEvent(e);
}

// Enter is consumed even when the focus stays put, as with an empty rate; otherwise it could reach
// the dialog and press a default button. Other keys pass on to their widget.
bool TFKalaSector_NE::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // F2 creates a unit only while the unit box has the focus.
    if (o == LookupUnit1 && k->key() == Qt::Key_F2) {
        NewUnitClick();
        return true;
    }
    if (!enter)
        return QDialog::eventFilter(o, e);
    if (o == LookupUnit1) {
        if (LookupUnit1->currentIndex() >= 0)
            Cx_Nerkh->setFocus();
    } else if (o == Cx_Nerkh) {
        if (!Cx_Nerkh->text().trimmed().isEmpty()) {
            // With the name locked by FillFrom there is nothing left to visit: typing 12 and
            // pressing Enter confirms at once. For a new goods the same Enter moves to the name.
            if (Cx_Name->isEnabled())
                Cx_Name->setFocus();
            else
                OkClick();
        }
    } else if (o == Cx_Name) {
        if (!Cx_Name->text().trimmed().isEmpty())
            Cx_Khardi->setFocus();
    } else if (o == Cx_Khardi) {
        Cx_Forosh->setFocus();
    } else if (o == Cx_Forosh) {
        CxKalaCodeUser->setFocus();
    } else if (o == CxKalaCodeUser) {
        CxKalaCodeFani->setFocus();
    } else if (o == CxKalaCodeFani) {
        // The last field of the walk, so Enter confirms here; a refusal puts the cursor back in
        // the field at fault.
        OkClick();
    }
    return true;
}

} // namespace tavrik::goods::ui
