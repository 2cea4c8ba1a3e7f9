/*
 * Two modal entry dialogs, one for a model and one for a colour, with the two functions that run
 * them and store what was entered. The dialogs only collect and check input: OK or Ctrl+S runs the
 * checks and ends with mrOk, and every other end stores nothing. CreateModelWithDialog and
 * CreateColourWithDialog test the user's right first, run the dialog, then read its public widgets
 * and pass the values on to master. Enter walks the fields in order through an event filter on the
 * input widgets, while Ctrl+S and Esc are taken in keyPressEvent.
 */
#include "goods/ui/master/UModel_NE.h"

#include "app/Access.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/master/GoodsModels.h"
#include "goods/ui/master/MasterDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

namespace ModelTexts = master::ModelTexts;

namespace {

// The stretch goes in first, so both buttons sit at the far end of the row. The returned layout
// has no parent yet; the caller must add it to a layout, which then owns it.
QHBoxLayout* okCancel(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

TFModel_NE::TFModel_NE(QWidget* AOwner, db::Connection& connection) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FModel_NE"));
    setWindowTitle(ModelTexts::ModelDialogCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    auto* makerRow = new QHBoxLayout;
    LookupSazandeh = new QComboBox(this);
    LookupSazandeh->setObjectName(QStringLiteral("LookupSazandeh"));
    LookupSazandeh->setMinimumWidth(240);
    // Without an open connection the list stays empty, and Btn_OkClick can then never get past its
    // maker check.
    if (connection.isOpen())
        for (const master::MakerRow& m : master::ReadMakers(connection))
            LookupSazandeh->addItem(m.name, m.code);
    // Adding the first item to an empty combo box makes it current. Going back to -1 forces a
    // deliberate choice and lets makerCode() report that none was made.
    LookupSazandeh->setCurrentIndex(-1);
    makerRow->addWidget(LookupSazandeh, 1);
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setLayoutDirection(Qt::LeftToRight);
    Label6->setMinimumWidth(80);
    makerRow->addWidget(Label6);
    form->addRow(QStringLiteral("سازنده کالا :"), makerRow);
    Edit1 = tavrik::ui::MakeTextBox(this, "Edit1", 100);
    form->addRow(QStringLiteral("نام طرح :"), Edit1);
    auto* colours = new QHBoxLayout;
    RB_No = new QRadioButton(QStringLiteral("&خير"), this);
    RB_No->setObjectName(QStringLiteral("RB_No"));
    // Radio buttons with the same parent exclude each other, so checking one clears the other; "no
    // colours" is the default answer.
    RB_No->setChecked(true);
    RB_Yes = new QRadioButton(QStringLiteral("&بله"), this);
    RB_Yes->setObjectName(QStringLiteral("RB_Yes"));
    colours->addWidget(RB_No);
    colours->addWidget(RB_Yes);
    colours->addStretch();
    form->addRow(QStringLiteral("آيا اين طرح کالا داراي رنگ بندي نيز ميباشد ؟"), colours);
    cxTextEdit1 = tavrik::ui::MakeTextBox(this, "cxTextEdit1", 250);
    form->addRow(QStringLiteral("شرح طرح :"), cxTextEdit1);
    Btn_Ok = tavrik::ui::MakeButton(this, "Btn_Ok", QStringLiteral("تاييد   Ctrl+S"));
    Btn_Cancel = tavrik::ui::MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف   Esc"));
    lay->addLayout(okCancel(Btn_Ok, Btn_Cancel));

    connect(Btn_Ok, &QPushButton::clicked, this, &TFModel_NE::Btn_OkClick);
    // The button ends the dialog at once; Esc goes through MayDropEntry first and ends with
    // mrAbort.
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Connected only after the list is filled and Label6 exists, as filling it changes the index
    // and showMakerCode writes to Label6.
    connect(LookupSazandeh, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TFModel_NE::showMakerCode);
    // A combo box tells an arrow key as "activated" too: only a choice in the drop-down moves on.
    connect(LookupSazandeh->view(), &QAbstractItemView::activated, this, [this] {
        // Put off to the next turn of the event loop, so that the combo box has finished with the
        // choice and its drop-down before the code is read and the focus moves.
        QTimer::singleShot(0, this, [this] {
            showMakerCode();
            if (!makerCode().isEmpty())
                Edit1->setFocus();
        });
    });
    for (QWidget* w : {static_cast<QWidget*>(LookupSazandeh), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(cxTextEdit1), static_cast<QWidget*>(RB_No),
                       static_cast<QWidget*>(RB_Yes)})
        w->installEventFilter(this);
}

// Call it before exec(), as showEvent picks the first focus by the maker. An unknown code gives
// index -1, so no maker is selected. The label is set explicitly because an unchanged index sends
// no signal.
void TFModel_NE::setMaker(const QString& code)
{
    LookupSazandeh->setCurrentIndex(LookupSazandeh->findData(code));
    showMakerCode();
}

// Empty when nothing is selected; the other methods use that as their test for "no maker".
QString TFModel_NE::makerCode() const
{
    return LookupSazandeh->currentIndex() < 0 ? QString()
                                              : LookupSazandeh->currentData().toString();
}

void TFModel_NE::showMakerCode()
{
    Label6->setText(makerCode());
}

void TFModel_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (makerCode().isEmpty())
        LookupSazandeh->setFocus();
    else
        Edit1->setFocus();
}

// Shared by the button and Ctrl+S. The name is checked before the maker, so with both missing only
// the name message appears. Trimming serves the test alone: a name of three blanks is refused, but
// " A " is handed on with its blanks.
void TFModel_NE::Btn_OkClick()
{
    if (Edit1->text().trimmed().isEmpty()) {
        ShowInfoMessage(ModelTexts::NoModelName);
        Edit1->setFocus();
        return;
    }
    showMakerCode();
    if (makerCode().isEmpty() || Label6->text().isEmpty()) {
        ShowInfoMessage(ModelTexts::NoMaker);
        LookupSazandeh->setFocus();
        LookupSazandeh->showPopup();
        return;
    }
    done(mrOk);
}

// Enter goes from maker to name, to the checked answer, to the description, to OK. Returning true
// swallows the key; otherwise QDialog could take Enter as a click on its default button. With no
// maker chosen, Enter on the combo box is not handled here.
bool TFModel_NE::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == LookupSazandeh)
        showMakerCode();
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The two answers of one question: an arrow key takes the other one.
        if ((watched == RB_No || watched == RB_Yes) &&
            (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Left ||
             k->key() == Qt::Key_Right)) {
            // The direction doesn't matter with two answers: from RB_No, both Up and Down lead to
            // RB_Yes.
            QRadioButton* other = watched == RB_No ? RB_Yes : RB_No;
            other->setChecked(true);
            other->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == LookupSazandeh && !makerCode().isEmpty()) {
                Edit1->setFocus();
                return true;
            }
            if (watched == Edit1) {
                RB_No->isChecked() ? RB_No->setFocus() : RB_Yes->setFocus();
                return true;
            }
            if (watched == RB_No || watched == RB_Yes) {
                cxTextEdit1->setFocus();
                return true;
            }
            if (watched == cxTextEdit1) {
                Btn_Ok->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFModel_NE::keyPressEvent(QKeyEvent* e)
{
    if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_S) {
        Btn_OkClick();
        return;
    }
    // Esc is not passed on, because QDialog would reject the dialog without asking. When
    // MayDropEntry returns false, the dialog stays open.
    if (e->key() == Qt::Key_Escape) {
        if (MayDropEntry(!LookupSazandeh->currentText().isEmpty()))
            done(mrAbort);
        return;
    }
    QDialog::keyPressEvent(e);
}

TFColor_NE::TFColor_NE(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FColor_NE"));
    setWindowTitle(ModelTexts::ColorDialogCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    Edit1 = tavrik::ui::MakeTextBox(this, "Edit1", 100);
    Edit1->setMinimumWidth(240);
    form->addRow(QStringLiteral("نام رنگ :"), Edit1);
    cxTextEdit1 = tavrik::ui::MakeTextBox(this, "cxTextEdit1", 250);
    form->addRow(QStringLiteral("شرح :"), cxTextEdit1);
    Btn_Ok = tavrik::ui::MakeButton(this, "Btn_Ok", QStringLiteral("تاييد   Ctrl+S"));
    Btn_Cancel = tavrik::ui::MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف   Esc"));
    lay->addLayout(okCancel(Btn_Ok, Btn_Cancel));
    connect(Btn_Ok, &QPushButton::clicked, this, &TFColor_NE::Btn_OkClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    Edit1->installEventFilter(this);
    cxTextEdit1->installEventFilter(this);
}

// The name is the one required field; the description may stay empty.
void TFColor_NE::Btn_OkClick()
{
    if (Edit1->text().trimmed().isEmpty()) {
        ShowInfoMessage(ModelTexts::NoColourName);
        Edit1->setFocus();
        return;
    }
    done(mrOk);
}

// Only the two text boxes are watched, so whatever is not Edit1 is the description, and Enter
// there moves on to OK.
bool TFColor_NE::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            (watched == Edit1 ? static_cast<QWidget*>(cxTextEdit1) : Btn_Ok)->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFColor_NE::keyPressEvent(QKeyEvent* e)
{
    if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_S) {
        Btn_OkClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // The raw text counts here: a single blank is already an entry to ask about, although
        // Btn_OkClick would refuse it as a name.
        if (MayDropEntry(!Edit1->text().isEmpty()))
            done(mrAbort);
        return;
    }
    QDialog::keyPressEvent(e);
}

// A given makerCode is only a preselection: the user may change it, and the maker stored is the
// one in the dialog at OK. An empty makerCode leaves the choice open.
master::MasterResult CreateModelWithDialog(QWidget* owner, db::Connection& c,
                                           const QString& makerCode)
{
    if (!app::UserAccess.F_Model.contains(app::TI_Create)) {
        ShowInfoMessage(master::NoRightText);
        return master::MasterResult::noRight();
    }
    TFModel_NE dlg(owner, c);
    if (!makerCode.isEmpty())
        dlg.setMaker(makerCode);
    master::MasterResult r;
    // Set before exec(), so leaving the dialog returns Invalid, with no message and nothing
    // written.
    r.kind = master::MasterResult::Kind::Invalid;
    if (dlg.exec() != mrOk)
        return r;
    r = master::CreateModel(c, app::UserAccess, dlg.makerCode(), dlg.Edit1->text(),
                            dlg.cxTextEdit1->text(), dlg.RB_Yes->isChecked(),
                            QStringLiteral("FModel_NE"));
    // Logged whatever the outcome, before the messages are shown.
    qCInfo(lcGoodsMaster).noquote() << "new model" << r.code << r.newCode;
    ShowMessages(r);
    return r;
}

// Works like CreateModelWithDialog, but tests the right on F_Color, and the dialog needs no
// connection since it reads no list.
master::MasterResult CreateColourWithDialog(QWidget* owner, db::Connection& c)
{
    if (!app::UserAccess.F_Color.contains(app::TI_Create)) {
        ShowInfoMessage(master::NoRightText);
        return master::MasterResult::noRight();
    }
    TFColor_NE dlg(owner);
    master::MasterResult r;
    r.kind = master::MasterResult::Kind::Invalid;
    if (dlg.exec() != mrOk)
        return r;
    r = master::CreateColour(c, app::UserAccess, dlg.Edit1->text(), dlg.cxTextEdit1->text(),
                             QStringLiteral("FColor_NE"));
    qCInfo(lcGoodsMaster).noquote() << "new colour" << r.code << r.newCode;
    ShowMessages(r);
    return r;
}

} // namespace tavrik::goods::ui
