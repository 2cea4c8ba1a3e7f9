/*
 * Collects a warehouse's name, stock control and keeper in a modal dialog. It does not save the
 * warehouse: the caller reads Name, Control and Keeper after mrOk, which ConfirmClick gives once
 * the entries pass. The constructor already fills the keeper list from Personnel, so SetValues can
 * select in it right away. The plus button does write to the database: NewPersonnelClick runs the
 * personnel editor, reads its controls by object name through the helpers at the top, calls
 * New_Personnel and fills the keeper list again.
 */
#include "goods/ui/warehouses/UAnbarid_NE.h"

#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <memory>

namespace tavrik::goods::ui {

using tavrik::ui::MakeButton;
using tavrik::ui::MakeTextBox;

namespace {

const QString kAnbarEditSource = QStringLiteral("FAnbarId_NE");

// What the personnel editor holds, read by its controls' names.
QString textOf(const QWidget* w, const char* name)
{
    // The name must equal the control's objectName in the editor. A control that is not found
    // gives empty text and no error, so renaming one there would silently empty its field here.
    const QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(name));
    if (!c)
        return {};
    if (const auto* e = qobject_cast<const QLineEdit*>(c))
        return e->text().trimmed();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(c))
        return p->toPlainText().trimmed();
    if (const auto* b = qobject_cast<const QComboBox*>(c))
        return b->currentText().trimmed();
    // Other kinds of widget are asked for their "text" property; one without it gives an empty
    // string.
    return c->property("text").toString().trimmed();
}

bool checkedOf(const QWidget* w, const char* name)
{
    // qobject_cast accepts null, so a missing control falls through to the last line and counts as
    // not checked.
    const QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(name));
    if (const auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->isChecked();
    return c && c->property("checked").toBool();
}

// A choice of items: its "itemIndex" property, or the place of its checked radio button.
int itemOf(const QWidget* w, const char* name)
{
    const QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(name));
    if (!c)
        return 0;
    const QVariant v = c->property("itemIndex");
    if (v.isValid())
        return v.toInt();
    // With the third button checked the result is 2. With none checked it is 0, the same as for
    // the first button or a missing control, so callers cannot tell these apart.
    const QList<QRadioButton*> items = c->findChildren<QRadioButton*>();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return int(i);
    return 0;
}

// For the fields that go in as null when left empty; other text fields of NewPersonnelClick are
// passed as they are, empty text included.
db::Value textOrNull(const QString& s)
{
    return s.isEmpty() ? db::Value::null(db::Value::Type::Text) : db::Value(s);
}

db::Value dateOf(const QString& solar)
{
    // Tested first, so that text that is not a valid solar date goes in as null and does not reach
    // the conversion.
    if (!IsValidSolarDateText(solar))
        return db::Value::null(db::Value::Type::DateTime);
    return db::Value(SolarTextToDateTime(solar).startOfDay());
}

} // namespace

TFAnbarId_NE::TFAnbarId_NE(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FAnbarId_NE"));
    setWindowTitle(AnbarDialogTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    Edit1 = MakeTextBox(this, "Edit1", 45);
    Edit1->setAlignment(Qt::AlignRight);
    RadioGroup1 = new QGroupBox(QStringLiteral("آيا از نظر منفي شدن موجودي بر کالاهاي اين انبار "
                                               "کنترلي وجود داشنه باشد ؟"),
                                this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RbNoControl = new QRadioButton(QStringLiteral("کنترل بر موجودي ندارد"), RadioGroup1);
    RbNoControl->setObjectName(QStringLiteral("RbNoControl"));
    RbControl = new QRadioButton(QStringLiteral("کنترل بر موجودي دارد"), RadioGroup1);
    RbControl->setObjectName(QStringLiteral("RbControl"));
    // Both buttons have RadioGroup1 as parent, so checking one unchecks the other. A new warehouse
    // starts without control unless SetValues says otherwise.
    RbNoControl->setChecked(true);
    {
        auto* v = new QVBoxLayout(RadioGroup1);
        v->addWidget(RbNoControl);
        v->addWidget(RbControl);
    }
    auto* note = new QLabel(QStringLiteral("توجه گردد که سطح کنترل موجودی بر انبار بالاتر از سطح "
                                           "کنترل موجودی بر کالا می باشد"),
                            this);
    note->setWordWrap(true);
    LookupPersonnel = new QComboBox(this);
    LookupPersonnel->setObjectName(QStringLiteral("LookupPersonnel"));
    LookupPersonnel->setMinimumWidth(220);
    BtnNewPersonnel = MakeButton(this, "BtnNewPersonnel", QStringLiteral("+"), {},
                                 QStringLiteral("ايجاد پرسنل جديد"));
    BtnOk = MakeButton(this, "BtnOk", QStringLiteral("تاييد"), QStringLiteral("Ctrl+S"), {},
                       tavrik::ui::ButtonKeys::EnterPresses);
    BtnCancel = MakeButton(this, "BtnCancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("نام انبار :"), Edit1);
    auto* keeper = new QHBoxLayout;
    keeper->addWidget(LookupPersonnel, 1);
    keeper->addWidget(BtnNewPersonnel);
    form->addRow(QStringLiteral("انتخاب مسئول انبار:"), keeper);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(RadioGroup1);
    main->addWidget(note);
    main->addLayout(buttons);
    resize(460, 300);

    connect(BtnOk, &QPushButton::clicked, this, &TFAnbarId_NE::ConfirmClick);
    // Goes straight to done, so the question that reject asks about unsaved entries does not come
    // up for this button.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BtnNewPersonnel, &QPushButton::clicked, this, [this] { NewPersonnelClick(); });
    // Has to follow the creation of the controls, because PreviewKeys reaches only the children
    // that exist at this moment.
    PreviewKeys(this);
    OpenPersonnel();
}

void TFAnbarId_NE::OpenPersonnel()
{
    // Read before clear(), which drops the current choice; the end of the method selects it again.
    const QString keep = Keeper();
    LookupPersonnel->clear();
    // The blank first entry stands for no keeper: it carries no data, so Keeper returns an empty
    // string for it. ConfirmClick counts on it being there when it tests for an empty list.
    LookupPersonnel->addItem(QString(), QVariant());
    db::Query q(m_conn, QStringLiteral("SELECT P_Code, P_Name, P_FName FROM Personnel WHERE "
                                       "P_IsActice = 1 ORDER BY P_Name"));
    q.exec();
    while (q.next()) {
        const QString father = q.at(2).toString().trimmed();
        // The second name is added after " - " only when it is not blank. The entry's data is the
        // trimmed code, the form in which findData looks for it.
        LookupPersonnel->addItem(
            q.at(1).toString() + (father.isEmpty() ? QString() : QStringLiteral(" - ") + father),
            q.at(0).toString().trimmed());
    }
    // findData gives -1 for a code that is not among the active personnel; max turns that into 0,
    // the blank entry.
    const int i = keep.isEmpty() ? 0 : LookupPersonnel->findData(keep);
    LookupPersonnel->setCurrentIndex(std::max(i, 0));
}

void TFAnbarId_NE::SetValues(const QString& name, bool ctrlMojodi, const QString& keeper)
{
    Edit1->setText(name);
    (ctrlMojodi ? RbControl : RbNoControl)->setChecked(true);
    // The stored code is trimmed to match the entries' data. A keeper who is not in the list shows
    // as the blank entry.
    const int i = keeper.isEmpty() ? 0 : LookupPersonnel->findData(keeper.trimmed());
    LookupPersonnel->setCurrentIndex(std::max(i, 0));
}

QString TFAnbarId_NE::Name() const
{
    return Edit1->text().trimmed();
}

bool TFAnbarId_NE::Control() const
{
    return RbControl->isChecked();
}

QString TFAnbarId_NE::Keeper() const
{
    return LookupPersonnel->currentData().toString();
}

void TFAnbarId_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Edit1->setFocus();
}

void TFAnbarId_NE::ConfirmClick()
{
    if (Name().isEmpty()) {
        ShowInfoMessage(AnbarDialogTexts::EnterName);
        Edit1->setFocus();
        return;
    }
    // A missing control choice does not return at once: the keeper question still follows, and
    // stay only keeps the dialog open at the end.
    bool stay = false;
    if (!RbNoControl->isChecked() && !RbControl->isChecked()) {
        ShowInfoMessage(AnbarDialogTexts::ChooseControl);
        RbNoControl->setFocus();
        stay = true;
    }
    // Yes means the user wants to choose a keeper, so the dialog stays and the list drops down.
    // Any other answer accepts having none, which NewClick passes on as null.
    if (Keeper().isEmpty() &&
        ShowQuestionMessage(AnbarDialogTexts::AskKeeper, mtWarning) == mrYes) {
        // A count of 1 is the blank entry alone. With nobody to pick, the personnel editor comes
        // first; its result is not looked at, since the list drops down either way.
        if (LookupPersonnel->count() <= 1) {
            ShowInfoMessage(AnbarDialogTexts::DefineKeeperFirst);
            NewPersonnelClick();
        }
        LookupPersonnel->setFocus();
        LookupPersonnel->showPopup();
        return;
    }
    if (!stay)
        done(mrOk);
}

void TFAnbarId_NE::reject()
{
    // Qt comes here for Escape and for the window's close button. The question depends only on the
    // name box holding text, so it also appears for an edited warehouse whose values were left as
    // they were.
    if (!Name().isEmpty() &&
        ShowQuestionMessage(AnbarDialogTexts::Unsaved, mtConfirmation) != mrYes)
        return;
    done(mrAbort);
}

bool TFAnbarId_NE::NewPersonnelClick()
{
    // The unique_ptr deletes the editor on every way out of this method, so its controls can be
    // read only until then.
    std::unique_ptr<QWidget> editor(app::CreateChildWindow(
        QStringLiteral("TFPersonnel_NE"), this, true, app::PersonnelArgs{.choicesAt = 0}));
    auto* dlg = qobject_cast<QDialog*>(editor.get());
    if (!dlg)
        return false;
    dlg->setWindowTitle(QStringLiteral("ايجاد پرسنل"));
    // Today's date in solar form is a proposal the user can change; the box is read again below
    // for P_EDATE.
    if (auto* end = dlg->findChild<QLineEdit*>(QStringLiteral("txtEDate")))
        end->setText(DateTimeToSolarText(QDate::currentDate()));
    if (QWidget* reload = dlg->findChild<QWidget*>(QStringLiteral("btnagainLoud")))
        reload->hide();
    const int result = dlg->exec();
    // Nothing is read from a window that IsPendingWindow recognises, even when it answered mrOk.
    if (result != mrOk || app::IsPendingWindow(dlg))
        return false;

    db::StoredProc sp(m_conn, QStringLiteral("New_Personnel;1"));
    // The code is taken by the procedure under its lock.
    sp.param(QStringLiteral("P_CODE")) = db::Value::null(db::Value::Type::Text);
    // The editor may implement PersonnelSource besides being a dialog, hence the dynamic_cast. The
    // kind GUYS fills D_G_Code and another non-empty kind D_Sh_Code; without a kind neither
    // parameter is set.
    const auto* from = dynamic_cast<const app::PersonnelSource*>(dlg);
    const QString kind = from ? from->sourceKind() : QString();
    const QString source = from ? from->sourceCode() : QString();
    if (!kind.isEmpty())
        sp.param(kind == u"GUYS" ? QStringLiteral("D_G_Code") : QStringLiteral("D_Sh_Code")) =
            source;
    sp.param(QStringLiteral("P_NAME")) = textOf(dlg, "txtname");
    sp.param(QStringLiteral("P_FNAME")) = textOrNull(textOf(dlg, "txtfaname"));
    sp.param(QStringLiteral("P_NCode")) = textOf(dlg, "txtmeli");
    sp.param(QStringLiteral("P_TEL")) = textOrNull(textOf(dlg, "txttell"));
    sp.param(QStringLiteral("P_MOBILe")) = textOrNull(textOf(dlg, "txtmob"));
    sp.param(QStringLiteral("P_ADD")) = textOf(dlg, "memoaddres");
    sp.param(QStringLiteral("P_FWDate")) = dateOf(textOf(dlg, "txtFwDate"));
    sp.param(QStringLiteral("P_BDATE")) = dateOf(textOf(dlg, "txtBDate"));
    sp.param(QStringLiteral("P_EDATE")) = dateOf(textOf(dlg, "txtEDate"));
    // Not read from the editor: a default-constructed Currency is passed.
    sp.param(QStringLiteral("P_SalaryRate")) = Currency();
    // Only the second item, index 1, gives true; the first item, no choice or a missing control
    // gives false. P_Sex below is read the same way.
    sp.param(QStringLiteral("P_S_TAAHOL")) = itemOf(dlg, "rdbgtaahol") == 1;
    sp.param(QStringLiteral("P_S_TIMESHIFT")) = checkedOf(dlg, "chbtimeshift");
    sp.param(QStringLiteral("P_IsActive")) = checkedOf(dlg, "chbActive");
    // The status is left unset when the box is missing or its current entry carries no data.
    if (const auto* status = dlg->findChild<QComboBox*>(QStringLiteral("cboLSWork"));
        status && status->currentData().isValid())
        sp.param(QStringLiteral("P_LastWorkStatus")) = status->currentData().toInt();
    sp.param(QStringLiteral("P_IssueCode")) = textOrNull(textOf(dlg, "txtinsuNO"));
    // toInt gives 0 for empty text and for text that is not a number.
    sp.param(QStringLiteral("P_ChildNo")) = textOf(dlg, "currchildNO").toInt();
    sp.param(QStringLiteral("P_Sex")) = itemOf(dlg, "rdbgsex") == 1;
    sp.param(QStringLiteral("P_Nation")) = textOrNull(textOf(dlg, "txtnationality"));
    const bool marketer = checkedOf(dlg, "ChbVisitor");
    sp.param(QStringLiteral("P_IsMarketMan")) = marketer;
    // The default value is set only for a marketer, and only if the text parses as an amount.
    if (marketer)
        if (const auto parsed = Currency::parse(textOf(dlg, "Rz_Value")))
            sp.param(QStringLiteral("P_MarketManDefValue")) = *parsed;
    sp.param(QStringLiteral("P_IsMessenger")) = checkedOf(dlg, "ChbMessanger");
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(kAnbarEditSource, e);
        ShowInfoMessage(AnbarDialogTexts::NewPersonnelError(e.constraint()));
        return false;
    }
    // As in NewClick, 1 is success and other numbers are refusals that raise no exception.
    if (sp.returnValue() != 1) {
        const QString text = AnbarDialogTexts::NewPersonnelAnswer(sp.returnValue());
        if (!text.isEmpty())
            ShowInfoMessage(text);
        return false;
    }
    // Reading the list again keeps the earlier choice and does not select the new person, so the
    // list is dropped down for the user to pick.
    OpenPersonnel();
    ShowInfoMessage(AnbarDialogTexts::PersonnelCreated);
    LookupPersonnel->setFocus();
    LookupPersonnel->showPopup();
    return true;
}

void TFAnbarId_NE::keyPressEvent(QKeyEvent* e)
{
    // Serves Ctrl+S when the dialog itself receives the key; for a key sent to one of its controls
    // eventFilter has acted already.
    if (IsKey(e, Qt::Key_S, Qt::ControlModifier))
        ConfirmClick();
    else
        QDialog::keyPressEvent(e);
}

bool TFAnbarId_NE::eventFilter(QObject* o, QEvent* e)
{
    // Returning true ends the event here. Otherwise the control could pass the key up to
    // keyPressEvent and ConfirmClick would run a second time.
    if (e->type() == QEvent::KeyPress &&
        IsKey(static_cast<QKeyEvent*>(e), Qt::Key_S, Qt::ControlModifier)) {
        ConfirmClick();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter, on the main keys or the keypad, walks through the form: from the name to the
        // opened keeper list, and from there to the OK button. On other controls it keeps its
        // usual effect.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == Edit1) {
                LookupPersonnel->setFocus();
                LookupPersonnel->showPopup();
                return true;
            }
            if (o == LookupPersonnel) {
                BtnOk->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

namespace AnbarDialogTexts {

// A number not listed gives an empty string, and NewPersonnelClick then returns false without a
// message. Success is handled by the caller and is not asked for here.
QString NewPersonnelAnswer(int rv)
{
    switch (rv) {
    case -8:
        return QStringLiteral("با کد والدي که براي ايجاد پرسنل استفاده مي شود کارشده است");
    case -3:
        return QStringLiteral("اين کد قبلا استفاده شده لطفا از کد ديگري براي ايجاد پرسنل جديد "
                              "استفاده کنيد");
    case -2:
        return QStringLiteral("اين نام قبلا استفاده شده لطفا از نام ديگري براي ايجاد پرسنل جديد "
                              "استفاده کنيد");
    case -1:
        return QStringLiteral("رويکرد خطا در هنگام ساخت پرسنل جديد");
    default:
        return {};
    }
}

// Whole names are compared without regard to case, so the order of the tests does not matter:
// ix_personal matches IX_Personal but not IX_Personnel_Acc. Another constraint, or an empty name,
// gets the general text at the end.
QString NewPersonnelError(const QString& constraint)
{
    if (constraint.compare(u"PK_Personal", Qt::CaseInsensitive) == 0)
        return QStringLiteral("کد پرسنل نمي توان تکراري باشد");
    if (constraint.compare(u"IX_Personnel_Acc", Qt::CaseInsensitive) == 0)
        return QStringLiteral("از کدهاي حسابداري اين شخص يکبار استفاده شده است");
    if (constraint.compare(u"IX_Personal", Qt::CaseInsensitive) == 0)
        return QStringLiteral("نام پرسنل نمي توان تکراري باشد");
    return QStringLiteral("DB_Insert_Err");
}

} // namespace AnbarDialogTexts

} // namespace tavrik::goods::ui
