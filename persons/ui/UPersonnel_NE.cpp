/*
 * Builds the dialog that edits one personnel member and turns its controls into a PersonnelFields
 * value. CreateNew and Correct each run it as a whole: they construct it, load a stored row when
 * correcting, wait for exec, and write to the database after an accepted close. Confirming checks
 * the fields and closes; it stores nothing itself, while re-activation writes at once and then
 * closes as a cancel. The visible page of Not_Serch is the mode, create or correct, that the other
 * methods ask for. An event filter on the input controls makes Enter walk through the form.
 */
#include "persons/ui/UPersonnel_NE.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "persons/GuyEditorRules.h"
#include "persons/ui/UPGS_Code.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>

namespace tavrik::persons::ui {

using db::Query;

namespace {
// The threshold is warning, so the info line that ReactivateClick logs stays silent until logging
// rules enable this category.
Q_LOGGING_CATEGORY(lcPersonnel, "tavrik.persons.personnel", QtWarningMsg)

const QString kInfoBackground = QStringLiteral("background: #ffffe1");

// Makes one named text box. A maxLength of 0 or less keeps Qt's own limit, and a null `allowed`
// means no validator. `ltr` is for codes, numbers and dates, which would otherwise take over the
// dialog's right-to-left layout.
QLineEdit* personnelBox(QWidget* parent, const char* name, int maxLength,
                        const char* allowed = nullptr, bool ltr = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    // The validator limits typing but not setText, so values loaded from a row or another record
    // can still hold other characters. The box is the validator's parent and deletes it.
    if (allowed)
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QString::fromUtf8(allowed)), e));
    if (ltr)
        e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

// Digits of the three kinds; the mobile also takes '-'; dates take '/'.
const char* const kPersonnelDigits = "[0-9۰-۹٠-٩]*";
const char* const kMobile = "[0-9۰-۹٠-٩-]*";
// This limits the characters, not the shape: "1//" can be typed. Whether the text is a real date
// is decided later, by nextAfter for the start of work.
const char* const kDate = "[0-9۰-۹٠-٩/]*";

// Fields and nextAfter both read dates through here, so the check on Enter and the check on
// confirm judge the same trimmed, normalized text.
QString dateText(const QLineEdit* e)
{
    return NormalizeNumberText(e->text().trimmed());
}

// Qt reports the main key as Key_Return and the keypad one as Key_Enter; both must count.
bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

// Makes one radio button per text, in order, so a text's place in the list is its itemIndex. The
// buttons are children of this box, which makes them exclusive among themselves and independent of
// other groups. The first starts checked.
TItemGroup::TItemGroup(QWidget* parent, const char* name, const QString& caption,
                       const QStringList& texts)
    : QGroupBox(caption, parent)
{
    setObjectName(QString::fromLatin1(name));
    auto* h = new QHBoxLayout(this);
    for (const QString& t : texts) {
        auto* r = new QRadioButton(t, this);
        items << r;
        h->addWidget(r);
    }
    setItemIndex(0);
}

// Gives the place of the checked button, or -1 when none is checked.
int TItemGroup::itemIndex() const
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return int(i);
    return -1;
}

// An index out of range is ignored and the earlier choice stays. Checking one button unchecks its
// sibling through Qt's exclusivity, so nothing needs clearing here.
void TItemGroup::setItemIndex(int i)
{
    if (i >= 0 && i < items.size())
        items[i]->setChecked(true);
}

// build must come before SetMode, which touches the controls. BusinessKind is taken from the
// installation here, replacing the header's default, and is not read until showEvent, so an opener
// can still change it in between.
TFPersonnel_NE::TFPersonnel_NE(QWidget* owner, db::Connection& c)
    : QDialog(owner), Today(QDate::currentDate()), m_conn(c)
{
    setObjectName(QStringLiteral("FPersonnel_NE"));
    setWindowTitle(QStringLiteral("تعريف پرسنل و کارمندان"));
    setLayoutDirection(Qt::RightToLeft);
    BusinessKind = app::Installation.BusinessKind;
    build();
    SetMode(true);
}

// Creates the controls, fills the work status list and connects the signals. The steps at the end
// depend on the controls existing already.
void TFPersonnel_NE::build()
{
    auto* v = new QVBoxLayout(this);
    Not_Serch = new QStackedWidget(this);
    Not_Serch->setObjectName(QStringLiteral("Not_Serch"));
    auto* createPage = new QWidget(Not_Serch);
    createPage->setObjectName(QStringLiteral("CREATE"));
    auto* cp = new QHBoxLayout(createPage);
    auto* f5 = new QPushButton(QStringLiteral("F5 = اطلاعات پرسنل جديد"), createPage);
    f5->setObjectName(QStringLiteral("HeaderF5"));
    auto* f6 = new QPushButton(QStringLiteral("F6 = اطلاعات از اشخاص يا سهامداران"), createPage);
    f6->setObjectName(QStringLiteral("HeaderF6"));
    // Without focus these buttons stay out of the Tab order; the keys F5 and F6 do the same work
    // through keyPressEvent.
    for (QPushButton* b : {f5, f6}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        cp->addWidget(b);
    }
    cp->addStretch();
    auto* modPage = new QWidget(Not_Serch);
    modPage->setObjectName(QStringLiteral("MOD"));
    auto* mp = new QHBoxLayout(modPage);
    mp->addWidget(new QLabel(QStringLiteral("کد پرسنل:"), modPage));
    // Shows the code that LoadPersonnel puts in; it is empty for a new member. The limit of 6 also
    // cuts text set by code, which is why Correct keeps the caller's code as the key.
    T_CODE = personnelBox(modPage, "T_CODE", 6, nullptr, true);
    T_CODE->setReadOnly(true);
    T_CODE->setFocusPolicy(Qt::NoFocus);
    mp->addWidget(T_CODE);
    mp->addStretch();
    // The order of these two calls matters: the create page must get index 0 and the correction
    // page index 1, because SetMode and creating work with those numbers.
    Not_Serch->addWidget(createPage);
    Not_Serch->addWidget(modPage);
    Not_Serch->setMaximumHeight(48);
    v->addWidget(Not_Serch);

    auto* cols = new QHBoxLayout();
    v->addLayout(cols);
    auto* right = new QFormLayout();
    auto* left = new QFormLayout();
    cols->addLayout(right, 1);
    cols->addLayout(left, 1);

    txtname = personnelBox(this, "txtname", 50);
    txtmeli = personnelBox(this, "txtmeli", 20, kPersonnelDigits, true);
    txtfaname = personnelBox(this, "txtfaname", 50);
    txtnationality = personnelBox(this, "txtnationality", 50);
    currchildNO = tavrik::ui::MakeNumberBox(this, "currchildNO");
    txtBDate = personnelBox(this, "txtBDate", 10, kDate, true);
    txtmob = personnelBox(this, "txtmob", 15, kMobile, true);
    txttell = personnelBox(this, "txttell", 15, kPersonnelDigits, true);
    memoaddres = new QPlainTextEdit(this);
    memoaddres->setObjectName(QStringLiteral("memoaddres"));
    // Tab moves on to the next control instead of putting a tab character into the address.
    memoaddres->setTabChangesFocus(true);
    memoaddres->setMaximumHeight(56);
    right->addRow(QStringLiteral("نام و نام خانوادگي:"), txtname);
    right->addRow(QStringLiteral("کد ملي:"), txtmeli);
    right->addRow(QStringLiteral("نام پدر:"), txtfaname);
    right->addRow(QStringLiteral("مليت:"), txtnationality);
    right->addRow(QStringLiteral("تعداد فرزند:"), currchildNO);
    right->addRow(QStringLiteral("تاريخ تولد:"), txtBDate);
    right->addRow(QStringLiteral("موبايل:"), txtmob);
    right->addRow(QStringLiteral("تلفن:"), txttell);
    right->addRow(QStringLiteral("آدرس:"), memoaddres);

    cboLSWork = new QComboBox(this);
    cboLSWork->setObjectName(QStringLiteral("cboLSWork"));
    txtinsuNO = personnelBox(this, "txtinsuNO", 20, nullptr, true);
    CxSalaryRate = tavrik::ui::MakeMoneyBox(this, "CxSalaryRate");
    LblSalary = new QLabel(QStringLiteral("حقوق پايه:"), this);
    // The order of the texts carries meaning in both groups: LoadPersonnel and Fields take index 1
    // as single here and as male in the next group. Swapping the texts would reverse stored
    // values.
    rdbgtaahol = new TItemGroup(this, "rdbgtaahol", QStringLiteral("وضعيت تأهل(Alt):"),
                                {QStringLiteral("م&تأهل"), QStringLiteral("مجر&د")});
    rdbgsex = new TItemGroup(this, "rdbgsex", QStringLiteral("جنيست(Alt): "),
                             {QStringLiteral("&زن"), QStringLiteral("&مرد")});
    chbActive = new QCheckBox(QStringLiteral("پرسنل فعال"), this);
    chbActive->setObjectName(QStringLiteral("chbActive"));
    chbActive->setChecked(true);
    chbtimeshift = new QCheckBox(QStringLiteral("شيفت کاري دارد"), this);
    chbtimeshift->setObjectName(QStringLiteral("chbtimeshift"));
    ChbMessanger = new QCheckBox(QStringLiteral(". به عنوان مامور پيک تعريف شود"), this);
    ChbMessanger->setObjectName(QStringLiteral("ChbMessanger"));
    ChbVisitor = new QCheckBox(QStringLiteral(". به عنوان بازارياب تعريف شود"), this);
    ChbVisitor->setObjectName(QStringLiteral("ChbVisitor"));
    Rz_Value = tavrik::ui::MakeMoneyBox(this, "Rz_Value");
    txtEDate = personnelBox(this, "txtEDate", 10, kDate, true);
    txtFwDate = personnelBox(this, "txtFwDate", 10, kDate, true);
    left->addRow(QStringLiteral("نوع وضعيت کاري:"), cboLSWork);
    left->addRow(QStringLiteral("شماره بيمه:"), txtinsuNO);
    left->addRow(LblSalary, CxSalaryRate);
    left->addRow(rdbgtaahol);
    left->addRow(rdbgsex);
    auto* checks = new QHBoxLayout();
    checks->addWidget(chbActive);
    checks->addWidget(chbtimeshift);
    left->addRow(checks);
    left->addRow(ChbMessanger);
    left->addRow(ChbVisitor);
    left->addRow(QStringLiteral("مبلغ پيش فرض پورسانت"), Rz_Value);
    left->addRow(QStringLiteral("تاريخ شروع کار:"), txtEDate);
    left->addRow(QStringLiteral("تاريخ پايان کار:"), txtFwDate);

    auto* footer = new QHBoxLayout();
    btnADD = tavrik::ui::MakeButton(this, "btnADD", QStringLiteral("تأييد   Ctrl+S"));
    btnback = tavrik::ui::MakeButton(this, "btnback", QStringLiteral("انصراف   Esc"));
    btnagainLoud = tavrik::ui::MakeButton(this, "btnagainLoud", QStringLiteral("فعال کردن مجدد"));
    btnagainLoud->hide();
    footer->addWidget(btnADD);
    footer->addWidget(btnback);
    footer->addStretch();
    footer->addWidget(btnagainLoud);
    v->addLayout(footer);

    // Each item shows the status name and carries its id as data, which LoadPersonnel searches and
    // Fields reads back. A database error is shown and the dialog still opens, with whatever items
    // were added before it.
    try {
        Query q(m_conn, QStringLiteral("SELECT LS_ID, LS_Name FROM P_LastStatusWork ORDER BY "
                                       "LS_ID"));
        q.exec();
        while (q.next())
            cboLSWork->addItem(q.at(1).toString(), q.at(0).toInt());
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    // Adding the first item to an empty combo selects it. Going back to -1 makes "nothing chosen"
    // visible, so Fields leaves the work status unset until the user picks one.
    cboLSWork->setCurrentIndex(-1);

    connect(f5, &QPushButton::clicked, this, &TFPersonnel_NE::NewTypedPersonnel);
    connect(f6, &QPushButton::clicked, this, &TFPersonnel_NE::FillFromOtherRecord);
    connect(btnADD, &QPushButton::clicked, this, &TFPersonnel_NE::ConfirmClick);
    connect(btnback, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnagainLoud, &QPushButton::clicked, this, &TFPersonnel_NE::ReactivateClick);
    // toggled fires on changes alone, so the next line sets the state that matches the unticked
    // box. Afterwards the amount follows the box, also when LoadPersonnel ticks it.
    connect(ChbVisitor, &QCheckBox::toggled, Rz_Value, &QWidget::setEnabled);
    Rz_Value->setEnabled(false);
    // This must stay after the creation of the controls: one added later would get no filter, and
    // Enter in it would not move the focus.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w))
            w->installEventFilter(this);
}

// Switches the page, and with it the mode that creating reports. It may be called more than once,
// as the constructor and then the opener both do.
void TFPersonnel_NE::SetMode(bool creatingMode)
{
    Not_Serch->setCurrentIndex(creatingMode ? 0 : 1);
    if (creatingMode) {
        setWindowTitle(QStringLiteral("ايجاد پرسنل"));
        // A start date already present is kept, so a repeated call does not overwrite what was
        // typed.
        if (txtEDate->text().isEmpty())
            txtEDate->setText(todayText());
        btnagainLoud->hide();
    } else {
        setWindowTitle(QStringLiteral("اصلاح پرسنل"));
    }
    // The start of work can be entered for a new member but not changed in a correction.
    txtEDate->setEnabled(creatingMode);
}

bool TFPersonnel_NE::creating() const
{
    return Not_Serch->currentIndex() == 0;
}

// Today is taken once in the constructor, so a dialog left open past midnight keeps its first date
// for both the default and the checks.
QString TFPersonnel_NE::todayText() const
{
    return DateTimeToSolarText(Today);
}

// A negative choicesAt leaves both choices as they are; 0 picks the first item in each group. The
// mode is set last and does not touch the choices.
void TFPersonnel_NE::setArgs(const app::PersonnelArgs& a)
{
    if (a.choicesAt >= 0)
        for (TItemGroup* g : {rdbgsex, rdbgtaahol})
            g->setItemIndex(a.choicesAt);
    SetMode(!a.edit);
}

void TFPersonnel_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Both ends count: 8 and 11 hide the salary, 7 and 12 show it. A hidden box is also passed
    // over by nextAfter, which tests visibility.
    const bool hideSalary = BusinessKind >= 8 && BusinessKind <= 11;
    CxSalaryRate->setVisible(!hideSalary);
    LblSalary->setVisible(!hideSalary);
    txtname->setFocus();
}

// Reads one row and spreads it over the controls by column position, so the SELECT list and the
// indexes below must change together. When no row is found it returns before touching a control or
// the mode.
bool TFPersonnel_NE::LoadPersonnel(const QString& code)
{
    Query q(m_conn, QStringLiteral(
                        "SELECT P_Code, P_Name, P_FName, P_NCode, P_Tel, P_Mobile, P_Add, P_BDate, "
                        "P_EDate, P_FWDate, P_S_Taahol, P_S_TimeShift, P_IsActice, "
                        "P_LastWorkStatus, P_IssueCode, P_ChildNo, P_Sex, P_Nation, "
                        "P_IsMarketMan, P_MarketManDefValue, P_IsMessenger FROM Personnel WHERE "
                        "P_Code = :C"));
    q.bind(QStringLiteral("C"), code);
    if (!q.first())
        return false;
    const auto s = [&q](int i) { return q.at(i).toString().trimmed(); };
    // A null date becomes empty text, so an open end of work shows as an empty box.
    const auto d = [&q](int i) {
        return q.at(i).isNull() ? QString() : DateTimeToSolarText(q.at(i).toDateTime());
    };
    // The mode is set before the values: the start date it might fill in belongs to create mode,
    // and the stored one is written below.
    SetMode(false);
    T_CODE->setText(s(0));
    txtname->setText(s(1));
    txtfaname->setText(s(2));
    txtmeli->setText(s(3));
    txttell->setText(s(4));
    txtmob->setText(s(5));
    memoaddres->setPlainText(s(6));
    txtBDate->setText(d(7));
    txtEDate->setText(d(8));
    txtFwDate->setText(d(9));
    rdbgtaahol->setItemIndex(q.at(10).toBool() ? 1 : 0);
    chbtimeshift->setChecked(q.at(11).toBool());
    // A null flag counts as active; an explicit false unticks the box.
    chbActive->setChecked(q.at(12).isNull() || q.at(12).toBool());
    // A null status and an id that is not in the list both end as -1, nothing selected, since
    // findData returns -1 for no match.
    cboLSWork->setCurrentIndex(q.at(13).isNull() ? -1 : cboLSWork->findData(q.at(13).toInt()));
    txtinsuNO->setText(s(14));
    currchildNO->setText(QString::number(q.at(15).toInt()));
    rdbgsex->setItemIndex(q.at(16).toBool() ? 1 : 0);
    txtnationality->setText(s(17));
    ChbVisitor->setChecked(q.at(18).toBool());
    Rz_Value->setText(q.at(19).toCurrency().toString());
    ChbMessanger->setChecked(q.at(20).toBool());
    // Re-activation is offered to a member whose work has ended.
    btnagainLoud->setVisible(!q.at(9).isNull());
    return true;
}

// Takes a snapshot of the controls without checking it. CheckFields judges this snapshot, and the
// openers take a new one after the dialog closes, when the controls still hold their contents.
PersonnelFields TFPersonnel_NE::Fields() const
{
    PersonnelFields f;
    f.code = T_CODE->text().trimmed();
    f.name = txtname->text();
    f.fatherName = txtfaname->text();
    f.nationalCode = NormalizeNumberText(txtmeli->text());
    f.tel = NormalizeNumberText(txttell->text());
    f.mobile = NormalizeNumberText(txtmob->text());
    f.address = memoaddres->toPlainText();
    f.birthDate = dateText(txtBDate);
    f.startDate = dateText(txtEDate);
    f.endDate = dateText(txtFwDate);
    f.single = rdbgtaahol->itemIndex() == 1;
    f.shifts = chbtimeshift->isChecked();
    f.active = chbActive->isChecked();
    // With no item selected workStatus keeps its initial value, which leaves the judgement to the
    // check.
    if (cboLSWork->currentIndex() >= 0 && cboLSWork->currentData().isValid())
        f.workStatus = cboLSWork->currentData().toInt();
    f.insuranceNo = NormalizeNumberText(txtinsuNO->text());
    // Text that gives no number counts as 0 children.
    f.children = int(currchildNO->integer().value_or(0));
    f.male = rdbgsex->itemIndex() == 1;
    f.nationality = txtnationality->text();
    f.marketer = ChbVisitor->isChecked();
    f.commission = Rz_Value->currency().value_or(Currency());
    f.messenger = ChbMessanger->isChecked();
    // The source record matters for creation alone; a correction passes empty strings whatever the
    // two properties hold.
    f.sourceKind = creating() ? PersonnelSourceKind : QString();
    f.sourceCode = creating() ? PersonnelSourceCode : QString();
    return f;
}

// Returns true when the dialog may close. Otherwise it shows one message, puts the focus where the
// error is and returns false.
bool TFPersonnel_NE::CheckFields()
{
    const PersonnelFields f = Fields();
    // Finds another member with the same name. The given code is left out, so a member being
    // corrected does not collide with itself. MIN reduces several namesakes to the lowest code and
    // gives null when there are none.
    const auto holder = [this](const QString& name, const QString& code) -> QString {
        return Query::scalar(
                   m_conn,
                   QStringLiteral("SELECT MIN(P_Code) FROM Personnel WHERE P_Name = :N "
                                  "AND P_Code <> :C"),
                   {{QStringLiteral("N"), db::Value(name)}, {QStringLiteral("C"), db::Value(code)}})
            .toString();
    };
    PersonnelCheck r;
    // The check calls holder, which runs a query, so a database error can surface here. It counts
    // as a failed check and the dialog stays open with its entries.
    try {
        r = CheckPersonnelFields(f, todayText(), !creating(), holder);
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
        return false;
    }
    if (r.ok)
        return true;
    ShowInfoMessage(r.message);
    QWidget* focus = nullptr;
    switch (r.focus) {
    case PersonnelFocus::Name:
        if (r.clearName)
            txtname->clear();
        focus = txtname;
        break;
    case PersonnelFocus::BirthDate:
        focus = txtBDate;
        break;
    case PersonnelFocus::Tel:
        focus = txttell;
        break;
    case PersonnelFocus::WorkStatus:
        focus = cboLSWork;
        break;
    case PersonnelFocus::StartDate:
        // A correction has the start date disabled, and a disabled box cannot take focus, so the
        // message stands alone there.
        focus = txtEDate->isEnabled() ? txtEDate : nullptr;
        break;
    case PersonnelFocus::EndDate:
        focus = txtFwDate;
        break;
    case PersonnelFocus::None:
        break;
    }
    if (focus)
        focus->setFocus();
    return false;
}

// Closing with accept is the signal for CreateNew or Correct to write; a failed check leaves the
// dialog open.
void TFPersonnel_NE::ConfirmClick()
{
    if (CheckFields())
        accept();
}

// Lets the user pick a person or shareholder and copies name, mobile, telephone, address and
// national code over what was typed. Father's name and the remaining fields stay. A cancelled
// picker changes nothing.
void TFPersonnel_NE::FillFromOtherRecord()
{
    if (!creating())
        return;
    TFPGS_Code picker(this, m_conn, TFPGS_Code::Personnel, app::ViGuys);
    if (picker.exec() == QDialog::Accepted &&
        (picker.PGSSelectedKind == u"GUYS" || picker.PGSSelectedKind == u"SAHAM")) {
        txtname->setStyleSheet(kInfoBackground);
        // These two values travel through Fields into CreatePersonnel and link the new member to
        // the chosen record. They stay set if the user then edits the copied text;
        // NewTypedPersonnel clears them.
        PersonnelSourceKind = picker.PGSSelectedKind;
        PersonnelSourceCode = picker.PGSSelectedCode;
        try {
            const SourceData d = ReadSourceData(m_conn, PersonnelSourceKind, PersonnelSourceCode);
            QString name = d.name;
            // A name carrying a right-to-left mark ends with one character too many.
            if (name.contains(QChar(0x200F)))
                name.chop(1);
            txtname->setText(name);
            txtmob->setText(d.mobile);
            txttell->setText(d.tel);
            memoaddres->setPlainText(d.address);
            txtmeli->setText(d.nationalCode);
        } catch (const db::DbError& e) {
            ShowInfoMessage(e.message());
        }
    }
    txtname->setFocus();
}

// Drops the link to a source record, the tinted name box and the personal fields. Nationality,
// children, dates, work status and the choices keep their values.
void TFPersonnel_NE::NewTypedPersonnel()
{
    if (!creating())
        return;
    PersonnelSourceKind.clear();
    PersonnelSourceCode.clear();
    txtname->setStyleSheet(QString());
    for (QLineEdit* e : {txtname, txtmeli, txtfaname, txttell, txtmob})
        e->clear();
    memoaddres->clear();
    txtname->setFocus();
}

// Yes and No both re-activate and differ in the flag passed on: No passes true, logged as "from
// now". Any other answer leaves the member unchanged and the dialog open.
void TFPersonnel_NE::ReactivateClick()
{
    ShowInfoMessage(PersonnelTexts::ReactivateNote);
    const int answer =
        ShowQuestionMessage(PersonnelTexts::ReactivateAsk, mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer != mrYes && answer != mrNo)
        return;
    const QString code = T_CODE->text().trimmed();
    ReactivatePersonnel(m_conn, code, answer == mrNo, QDateTime::currentDateTime());
    qCInfo(lcPersonnel).noquote() << "re-activated" << code << (answer == mrNo ? "from now" : "");
    ShowInfoMessage(PersonnelTexts::Reactivated);
    // The opener writes nothing more.
    reject();
}

// The right to create is tested before the dialog is built. A refusal and a cancel both return an
// empty string, the first with a message.
QString TFPersonnel_NE::CreateNew(QWidget* owner, db::Connection& c)
{
    if (!MayCreatePersonnel()) {
        ShowInfoMessage(QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\n"
                                       "لطفاً براي بررسي اختيارات خود با مدير برنامه تماس بگيريد"));
        return {};
    }
    TFPersonnel_NE dlg(owner, c);
    dlg.SetMode(true);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return CreatePersonnel(c, dlg.Fields());
}

// Returns false for a missing member, a cancel and a re-activation; otherwise it returns what
// CorrectPersonnel reports.
bool TFPersonnel_NE::Correct(QWidget* owner, db::Connection& c, const QString& code)
{
    TFPersonnel_NE dlg(owner, c);
    if (!dlg.LoadPersonnel(code)) {
        ShowInfoMessage(PersonnelTexts::Gone);
        return false;
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    PersonnelFields f = dlg.Fields();
    // The row is addressed by the caller's code, not by the box, whose text is trimmed and limited
    // in length.
    f.code = code;
    return CorrectPersonnel(c, f);
}

// Holds the Enter order of the form. True means the key is used up, even if the focus stays; false
// means the control is not part of the order and the key goes its normal way.
bool TFPersonnel_NE::nextAfter(QWidget* w)
{
    // Picks the first candidate that can take focus. Leaving an unticked ChbVisitor, for example,
    // passes the disabled Rz_Value and lands on txtEDate for a new member, or on txtFwDate in a
    // correction, where txtEDate is disabled too.
    const auto first = [](std::initializer_list<QWidget*> ws) -> QWidget* {
        for (QWidget* x : ws)
            if (x->isVisible() && x->isEnabled())
                return x;
        return nullptr;
    };
    // Left null, this uses up Enter without moving, as happens on an empty birth date.
    QWidget* next = nullptr;
    if (w == txtname)
        next = txtmeli;
    else if (w == txtmeli)
        next = txtfaname;
    else if (w == txtfaname)
        next = txtnationality;
    else if (w == txtnationality)
        next = currchildNO;
    else if (w == currchildNO)
        next = txtBDate;
    else if (w == txtBDate)
        next = txtBDate->text().trimmed().isEmpty() ? nullptr : txtmob;
    else if (w == txtmob)
        next = txttell;
    else if (w == txttell)
        next = memoaddres;
    else if (w == memoaddres) {
        // The status list opens at once, so a choice can be made with the arrow keys. This branch
        // sets the focus itself and returns early.
        cboLSWork->setFocus();
        cboLSWork->showPopup();
        return true;
    } else if (w == cboLSWork)
        next = txtinsuNO;
    else if (w == txtinsuNO)
        next = first({CxSalaryRate, chbActive, chbtimeshift});
    else if (w == CxSalaryRate)
        next = first({chbActive, chbtimeshift});
    else if (w == chbActive)
        next = chbtimeshift;
    else if (w == chbtimeshift)
        next = first({ChbMessanger, ChbVisitor, btnADD});
    else if (w == ChbMessanger)
        next = first({ChbVisitor, txtEDate});
    else if (w == ChbVisitor)
        next = first({Rz_Value, txtEDate, txtFwDate, btnADD});
    else if (w == Rz_Value)
        next = first({txtEDate, txtFwDate, btnADD});
    else if (w == txtEDate) {
        // A start date that fails the test holds the focus here; returning true keeps Enter from
        // doing anything further.
        if (!IsValidSolarDateText(dateText(txtEDate))) {
            ShowInfoMessage(QStringLiteral("تاريخ را صحيح وارد نماييد."));
            return true;
        }
        next = first({txtFwDate, btnADD});
    } else if (w == txtFwDate)
        next = btnADD;
    else
        return false;
    if (next)
        next->setFocus();
    return true;
}

bool TFPersonnel_NE::eventFilter(QObject* watched, QEvent* e)
{
    // For "1403/05/17" the selection starts at index 5 and is 5 long, so "05/17" is marked and the
    // year survives typing. It is queued because the box handles the focus event after this filter
    // and would replace a selection made now. Shorter texts are left alone.
    if (e->type() == QEvent::FocusIn)
        if (auto* d = qobject_cast<QLineEdit*>(watched);
            d && (d == txtBDate || d == txtEDate || d == txtFwDate) && d->text().size() >= 10)
            // The month and day are what is usually typed.
            QMetaObject::invokeMethod(
                d, [d] { d->setSelection(5, 5); }, Qt::QueuedConnection);
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (!isEnter(k))
        return QDialog::eventFilter(watched, e);
    // While the list is open, Enter belongs to it and picks the item.
    if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
        return QDialog::eventFilter(watched, e);
    // Returning true stops the key before the control sees it, so Enter in the address moves on
    // instead of starting a new line.
    if (nextAfter(static_cast<QWidget*>(watched)))
        return true;
    return QDialog::eventFilter(watched, e);
}

// Gets the keys that the focused control did not use, which makes the shortcuts work from anywhere
// in the form.
void TFPersonnel_NE::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_S) {
        ConfirmClick();
        return;
    }
    // In a correction F5 and F6 fall through to QDialog, so they cannot clear or replace a stored
    // member's data.
    if (e->key() == Qt::Key_F5 && creating()) {
        NewTypedPersonnel();
        return;
    }
    if (e->key() == Qt::Key_F6 && creating()) {
        FillFromOtherRecord();
        return;
    }
    // Enter on the buttons presses them; elsewhere it never closes the dialog.
    if (isEnter(e) && !qobject_cast<QPushButton*>(focusWidget()))
        return;
    // Escape is handled by QDialog here, which rejects the dialog just as btnback does.
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::persons::ui
