/*
 * Runs the dialog that defines a new account on one of four levels, and stores the result through
 * the New_Acc_Code procedure. CreateAccountCode sets the page and any preset parents, then
 * executes the dialog; showEvent loads the accounts the user may see and replays the presets.
 * Choosing a parent fills the list below it, and choosing the immediate parent puts a proposed
 * code in the code box. Confirming only validates and closes; the caller then collects the fields
 * with FillFormValue and calls the procedure, showing the dialog again after a refusal. The page
 * must be set before the dialog is shown, because nearly every step works on the current page's
 * widgets.
 */
#include "accounting/ui/UAccCode_NE.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/widgets/CaughtError.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QValidator>

Q_LOGGING_CATEGORY(lcAccCode, "tavrik.accounting.acccode")

namespace tavrik::accounting::ui {

// Turns a non-zero answer of New_Acc_Code into the text shown to the user. Zero means success and
// is handled by the caller before this; a code without its own case, such as -3, gets the general
// error.
QString AccCodeTexts::RefusalText(int message)
{
    switch (message) {
    case -1:
        return BadLength;
    case -2:
        return ParentPosted;
    case -4:
        return NoParent;
    case -5:
        return ParentNoChild;
    default:
        return Error100;
    }
}

namespace {

namespace T = AccCodeTexts;

// Name of the dynamic property that holds a list's chosen code. The lists are editable, so their
// text may be half typed and cannot stand for the choice.
const char* const kChosen = "chosenCode";

// The code box: the parent's code stays as it is and only digits follow it, at most `length`
// characters (a longer proposal is allowed its own length, so that it can be shortened).
// Persian and Arabic digits are read as Western ones.
class CodeValidator : public QValidator
{
public:
    CodeValidator(QObject* parent, QString prefix, int length)
        : QValidator(parent), m_prefix(std::move(prefix)), m_length(length)
    {
    }
    // Answers only Acceptable or Invalid, and a line edit refuses a user's edit that is Invalid.
    // With prefix "11" and length 4, "11" and "1101" pass, while "1", "11a" and "11011" are
    // refused. A code that is too short passes here; its length is tested in codeEntered.
    State validate(QString& s, int&) const override
    {
        // The string is changed in place, so the box itself shows the Western digits.
        for (QChar& ch : s)
            if (ch.digitValue() >= 0 && ch.digitValue() <= 9)
                ch = QChar(u'0' + ch.digitValue());
        // This is what stops the user from deleting or editing the parent's part.
        if (!s.startsWith(m_prefix))
            return Invalid;
        for (qsizetype i = m_prefix.size(); i < s.size(); ++i)
            if (s[i] < u'0' || s[i] > u'9')
                return Invalid;
        return s.size() <= m_length ? Acceptable : Invalid;
    }

private:
    QString m_prefix;
    int m_length;
};

// Indexed by page, 0 to 3, and put into captions and messages; the order must match the page
// order.
const QString kLevelWord[4] = {QStringLiteral("گروه"), QStringLiteral("کل"), QStringLiteral("معين"),
                               QStringLiteral("تفصيل")};

} // namespace

// Builds all four pages with their widgets but loads no accounts; the lists stay empty until
// showEvent. Page p gets p parent lists, so the group page has none and the detail page has three.
TFAccCode_NE::TFAccCode_NE(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FAccCode_NE"));
    setWindowTitle(T::Caption);
    setLayoutDirection(Qt::RightToLeft);
    // Creation: the level lengths, whether or not anything else holds them.
    m_levels = ReadAccountLevels(m_conn);

    auto* lay = new QVBoxLayout(this);
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont tf = TitleLabel->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 2);
    TitleLabel->setFont(tf);
    lay->addWidget(TitleLabel);
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    lay->addWidget(cxPageControl1, 1);

    // Makes a parent list together with the label that shows its chosen code, and records the pair
    // in m_codeLabels, which the event filter also walks to recognise the lists.
    const auto makeList = [this](QWidget* page, const char* name) {
        auto* list = new QComboBox(page);
        list->setObjectName(QString::fromLatin1(name));
        list->setEditable(true);
        // Without this, Enter would add the typed text as a new row that has no account behind it.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setMinimumWidth(300);
        list->setMaxVisibleItems(15);
        list->installEventFilter(this);
        // In an editable combo box the typing goes to the inner line edit, so the filter has to
        // watch both objects.
        list->lineEdit()->installEventFilter(this);
        auto* label = new QLabel(page);
        label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Code"));
        label->setMinimumWidth(90);
        label->setLayoutDirection(Qt::LeftToRight);
        label->setFrameShape(QFrame::StyledPanel);
        m_codeLabels.insert(list, label);
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // filling or resetting a list in code does not start the cascade.
        connect(list, &QComboBox::activated, this,
                [this, list](int index) { chooseParent(list, list->itemData(index).toString()); });
        return list;
    };
    const QString pages[4] = {QStringLiteral("TbGrouh"), QStringLiteral("TbKoll"),
                              QStringLiteral("TbMoein"), QStringLiteral("TbTafzil")};
    // Lets the loop store each page in its named member while the rest of the page is built by
    // index.
    QWidget** pageVars[4] = {&TbGrouh, &TbKoll, &TbMoein, &TbTafzil};
    for (int p = 0; p < 4; ++p) {
        QWidget* page = new QWidget;
        page->setObjectName(pages[p]);
        *pageVars[p] = page;
        auto* grid = new QGridLayout(page);
        int row = 0;
        const auto addParent = [&](QComboBox* list, const QString& caption) {
            grid->addWidget(new QLabel(caption, page), row, 0);
            grid->addWidget(list, row, 1);
            grid->addWidget(m_codeLabels.value(list), row, 2);
            ++row;
        };
        if (p == 1) {
            LG_koll = makeList(page, "LG_koll");
            addParent(LG_koll, QStringLiteral("گروه حساب :"));
        } else if (p == 2) {
            LG_moein = makeList(page, "LG_moein");
            LK_Moein = makeList(page, "LK_Moein");
            addParent(LG_moein, QStringLiteral("گروه حساب :"));
            addParent(LK_Moein, QStringLiteral("حساب کل :"));
        } else if (p == 3) {
            LG_Tafzil = makeList(page, "LG_Tafzil");
            LK_Tafzil = makeList(page, "LK_Tafzil");
            LM_Tafzil = makeList(page, "LM_Tafzil");
            addParent(LG_Tafzil, QStringLiteral("گروه حساب :"));
            addParent(LK_Tafzil, QStringLiteral("حساب کل :"));
            addParent(LM_Tafzil, QStringLiteral("حساب معين :"));
        }
        if (p > 0) {
            const QString captions[] = {QStringLiteral("آخرين حساب ايجاد شده در گروه فوق:"),
                                        QStringLiteral("آخرين حساب ايجاد شده در کل فوق :"),
                                        QStringLiteral("آخرين حساب ايجاد شده در حساب والد :")};
            const char* names[] = {"Label19", "Label22", "Label25"};
            grid->addWidget(new QLabel(captions[p - 1], page), row, 0, 1, 2);
            auto* last = new QLabel(page);
            last->setObjectName(QString::fromLatin1(names[p - 1]));
            last->setLayoutDirection(Qt::LeftToRight);
            last->setMinimumWidth(90);
            grid->addWidget(last, row, 2);
            (p == 1 ? Label19 : p == 2 ? Label22 : Label25) = last;
            ++row;
        }
        grid->addWidget(new QLabel(QStringLiteral("کد حساب %1 :").arg(kLevelWord[p]), page), row,
                        0);
        cxMaskEdit[p] = new QLineEdit(page);
        cxMaskEdit[p]->setObjectName(QStringLiteral("cxMaskEdit%1").arg(p + 1));
        cxMaskEdit[p]->setLayoutDirection(Qt::LeftToRight);
        // The same width as Acc_Code in the table, VARCHAR(20).
        cxMaskEdit[p]->setMaxLength(20);
        cxMaskEdit[p]->installEventFilter(this);
        grid->addWidget(cxMaskEdit[p], row, 1);
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("نام حساب %1 :").arg(kLevelWord[p]), page), row,
                        0);
        cxTextEdit[p] = new QLineEdit(page);
        cxTextEdit[p]->setObjectName(QStringLiteral("cxTextEdit%1").arg(p + 1));
        cxTextEdit[p]->setMaxLength(p == 0 ? 60 : 100);
        cxTextEdit[p]->installEventFilter(this);
        grid->addWidget(cxTextEdit[p], row, 1, 1, 2);
        ++row;
        if (p == 0) {
            auto* type = new QGroupBox(QStringLiteral("  نوع حساب "), page);
            type->setObjectName(QStringLiteral("TypeHesab"));
            auto* tl = new QVBoxLayout(type);
            auto* tg = new QButtonGroup(type);
            const QString kinds[] = {QStringLiteral("حسابهاي دائم"), QStringLiteral("حسابهاي موقت"),
                                     QStringLiteral("حسابهاي کنترلي"),
                                     QStringLiteral("حسابهاي واسط")};
            for (int i = 0; i < 4; ++i) {
                TypeHesab[i] = new QRadioButton(kinds[i], type);
                // The button ids equal the array indexes; askBeforeChange uses the ids to restore
                // a choice, and FillFormValue derives the stored values from the same indexes.
                tg->addButton(TypeHesab[i], i);
                tl->addWidget(TypeHesab[i]);
            }
            auto* nature =
                new QGroupBox(QStringLiteral("   ماهيت مانده اين گروه از حسابها    "), page);
            nature->setObjectName(QStringLiteral("MandehKind"));
            auto* nl = new QVBoxLayout(nature);
            auto* ng = new QButtonGroup(nature);
            const QString natures[] = {QStringLiteral("بدهــــــــــــــــــــکار"),
                                       QStringLiteral("بستانکـــــــــــــــــار")};
            for (int i = 0; i < 2; ++i) {
                MandehKind[i] = new QRadioButton(natures[i], nature);
                ng->addButton(MandehKind[i], i);
                nl->addWidget(MandehKind[i]);
            }
            nl->addStretch(1);
            grid->addWidget(type, row, 0, 1, 2);
            grid->addWidget(nature, row, 2);
            ++row;
            auto* note = new QLabel(
                QStringLiteral("حسابهاي واسط تنها در اسناد افتتاحيه و اختتاميه دوره بکار مي روند و "
                               "در گزارشات نقشي ندارند؛ در گروه حسابهاي واسط حسابي ايجاد نکنيد."),
                page);
            note->setWordWrap(true);
            grid->addWidget(note, row, 0, 1, 3);
            ++row;
            // The click handlers get m_typeChoice and m_natureChoice by reference, so an accepted
            // change becomes the new value to fall back to.
            connect(tg, &QButtonGroup::idClicked, this,
                    [this, tg](int id) { askBeforeChange(tg, id, m_typeChoice, T::AskType); });
            connect(ng, &QButtonGroup::idClicked, this,
                    [this, ng](int id) { askBeforeChange(ng, id, m_natureChoice, T::AskNature); });
        } else if (p == 2) {
            auto* can =
                new QGroupBox(QStringLiteral("     امکان ايجاد تفضيل براي اين حساب    "), page);
            can->setObjectName(QStringLiteral("RadioGroup1"));
            auto* cl = new QVBoxLayout(can);
            RadioGroup1[0] = new QRadioButton(QStringLiteral("اين حساب تفضيل پذير مي بــاشد"), can);
            RadioGroup1[1] = new QRadioButton(QStringLiteral("اين حساب تفضيل پذير نمي باشد"), can);
            cl->addWidget(RadioGroup1[0]);
            cl->addWidget(RadioGroup1[1]);
            // A new subsidiary account takes no detail accounts unless the user says so.
            RadioGroup1[1]->setChecked(true);
            grid->addWidget(can, row, 0, 1, 3);
            ++row;
        }
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(1, 1);
        cxPageControl1->addWidget(page);
    }

    auto* buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("تاييد   Ctrl+S"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("انصراف    Esc"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Keeps Enter from pressing Cancel, since push buttons in a dialog are auto-default.
    BtnCancel->setAutoDefault(false);
    buttons->addWidget(BtnOk);
    buttons->addStretch(1);
    buttons->addWidget(BtnCancel);
    lay->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &TFAccCode_NE::confirm);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TFAccCode_NE::confirm);
    resize(620, 420);
}

TFAccCode_NE::~TFAccCode_NE() = default;

// The AccPage values serve directly as indexes into the stack. Call it before the dialog is shown,
// because showEvent prepares only the page that is current then.
void TFAccCode_NE::setPage(AccPage p)
{
    cxPageControl1->setCurrentIndex(int(p));
}

AccPage TFAccCode_NE::page() const
{
    return AccPage(cxPageControl1->currentIndex());
}

// Levels count from 1 and pages from 0, so the group page is level 1 and the detail page level 4.
int TFAccCode_NE::levelOfPage() const
{
    return int(page()) + 1;
}

// The list whose choice fixes the prefix of the new code: on the detail page that is the
// subsidiary, not the group or general list above it. The group page has no parent and gives null.
QComboBox* TFAccCode_NE::immediateParent() const
{
    switch (page()) {
    case AccPage::General:
        return LG_koll;
    case AccPage::Subsidiary:
        return LK_Moein;
    case AccPage::Detail:
        return LM_Tafzil;
    case AccPage::Group:
        break;
    }
    return nullptr;
}

// Null on the group page, so clearFrom tests it; propose does not need to, because it runs only
// after a parent has been chosen.
QLabel* TFAccCode_NE::lastCodeLabel() const
{
    switch (page()) {
    case AccPage::General:
        return Label19;
    case AccPage::Subsidiary:
        return Label22;
    case AccPage::Detail:
        return Label25;
    case AccPage::Group:
        break;
    }
    return nullptr;
}

QString TFAccCode_NE::chosenCode(const QComboBox* list) const
{
    return list ? list->property(kChosen).toString() : QString();
}

QLabel* TFAccCode_NE::codeLabel(const QComboBox* list) const
{
    return m_codeLabels.value(list);
}

// Refills a list and drops its earlier choice. Row 0 is a blank with an empty code, which is why
// other methods take only an index above 0 as a real account. The three spaces between code and
// name are also the separator by which the event filter finds the name, so the two must change
// together.
void TFAccCode_NE::fillList(QComboBox* list, const QList<AccountRow>& rows)
{
    const QSignalBlocker block(list);
    list->clear();
    list->addItem(QString(), QString());
    for (const AccountRow& r : rows)
        list->addItem(r.code + QStringLiteral("   ") + r.name.left(60), r.code);
    list->setCurrentIndex(0);
    list->setProperty(kChosen, QString());
    codeLabel(list)->clear();
}

// Reads the accounts once into m_visible and resets the parent lists of all pages. The lists below
// the group are emptied and disabled until the parent above them is chosen.
void TFAccCode_NE::loadLists()
{
    // Later filtering works on this snapshot without further queries. It holds what the active
    // user may see, so an existing code outside it is noticed only when the insert fails on the
    // primary key.
    m_visible = ReadVisibleAccounts(m_conn, app::ActiveUserCode);
    QList<AccountRow> groups;
    for (const AccountRow& r : m_visible)
        if (r.level == 1)
            groups << r;
    for (QComboBox* g : {LG_koll, LG_moein, LG_Tafzil})
        fillList(g, groups);
    for (QComboBox* l : {LK_Moein, LK_Tafzil, LM_Tafzil}) {
        fillList(l, {});
        l->setEnabled(false);
    }
    for (QLabel* l : {Label19, Label22, Label25})
        l->clear();
    cxMaskEdit[int(page())]->clear();
    prepareCodeBox(QString(), false);
}

// The common path for a mouse choice, a typed value and a preset: it selects the row, records the
// code and starts the cascade. A code that is not in the list counts as no choice.
void TFAccCode_NE::chooseParent(QComboBox* list, const QString& code)
{
    {
        const QSignalBlocker block(list);
        const int i = list->findData(code);
        list->setCurrentIndex(i >= 0 ? i : 0);
        if (i < 0)
            list->setEditText(QString());
    }
    // findData gives -1 for an unknown code and 0 for the blank row; both leave the chosen code
    // empty.
    list->setProperty(kChosen, list->findData(code) > 0 ? code : QString());
    parentChosen(list);
}

// Removes what depended on a parent: its code label, the last-code label, and the code box with
// its prefix. The chosen code itself is reset by the caller, and the typed name is kept.
void TFAccCode_NE::clearFrom(QComboBox* list)
{
    codeLabel(list)->clear();
    if (QLabel* last = lastCodeLabel())
        last->clear();
    cxMaskEdit[int(page())]->clear();
    prepareCodeBox(QString(), false);
}

// Carries a choice one level down. A group fills the general list, and on the detail page a
// general account fills the subsidiary list; the immediate parent instead leads to a proposed
// code. An empty choice empties and disables what lies below it.
void TFAccCode_NE::parentChosen(QComboBox* list)
{
    const QString code = chosenCode(list);
    codeLabel(list)->setText(code);
    // A null parent means every visible account of the level. The test is isNull, not isEmpty, so
    // an empty but non-null string would match only rows with an empty parent.
    const auto rowsUnder = [this](int level, const QString& parent) {
        QList<AccountRow> out;
        for (const AccountRow& r : m_visible)
            if (r.level == level && (parent.isNull() || r.parent == parent))
                out << r;
        return out;
    };
    // Leads the user on to the next list, but not while showEvent is replaying presets, when each
    // step would open a popup.
    const auto dropDown = [this](QComboBox* next) {
        if (m_showing && !m_presetting) {
            next->setFocus();
            next->showPopup();
        }
    };
    if (list == LG_moein || list == LG_Tafzil) {
        QComboBox* general = list == LG_moein ? LK_Moein : LK_Tafzil;
        fillList(general, code.isEmpty() ? QList<AccountRow>() : rowsUnder(2, code));
        general->setEnabled(!code.isEmpty());
        // With only a group chosen, the subsidiary list holds all visible subsidiaries but stays
        // disabled; choosing a general account replaces its rows with that account's own.
        if (list == LG_Tafzil) {
            fillList(LM_Tafzil, rowsUnder(3, QString()));
            LM_Tafzil->setEnabled(false);
        }
        clearFrom(general);
        codeLabel(list)->setText(code);
        if (!code.isEmpty())
            dropDown(general);
        return;
    }
    if (list == LK_Tafzil) {
        fillList(LM_Tafzil, code.isEmpty() ? QList<AccountRow>() : rowsUnder(3, code));
        LM_Tafzil->setEnabled(!code.isEmpty());
        clearFrom(LM_Tafzil);
        codeLabel(list)->setText(code);
        if (!code.isEmpty())
            dropDown(LM_Tafzil);
        return;
    }
    // The immediate parent: the code box takes its code and the proposal.
    if (code.isEmpty()) {
        clearFrom(list);
        return;
    }
    // canChild starts as false, so a code missing from the snapshot is refused as well. The return
    // comes before any code is proposed under this parent.
    if (list == LM_Tafzil) {
        bool canChild = false;
        for (const AccountRow& r : m_visible)
            if (r.code == code)
                canChild = r.canChild;
        if (!canChild) {
            ShowInfoMessage(T::SubsidiaryNoDetail);
            LM_Tafzil->setFocus();
            if (m_showing && !m_presetting)
                LM_Tafzil->showPopup();
            return;
        }
    }
    // The parent's code goes into the box before the lookup, so if propose throws, the box already
    // holds the right prefix. The name is cleared because it belonged to the previous parent's
    // account.
    if (m_showing) {
        prepareCodeBox(code, true);
        propose(code);
        cxTextEdit[int(page())]->setFocus();
    }
}

// Leaves just the parent's code in the box, ready for digits after it. An empty parent gives an
// empty box without a prefix.
void TFAccCode_NE::prepareCodeBox(const QString& parent, bool clearName)
{
    const int p = int(page());
    if (clearName)
        cxTextEdit[p]->clear();
    setCodeText(parent, parent);
}

// Replaces the validator along with the text, since the prefix is fixed when a validator is made.
// The limit is the larger of the level's length and the text's own: a proposal of 7 characters on
// a level of 6 can still be shown and shortened.
void TFAccCode_NE::setCodeText(const QString& parent, const QString& text)
{
    QLineEdit* box = cxMaskEdit[int(page())];
    // A line edit does not delete a replaced validator; without this each new parent would leave
    // one more child on the box. Deleting null the first time does nothing.
    delete box->validator();
    box->setValidator(new CodeValidator(
        box, parent, qMax<int>(m_levels.length(levelOfPage()), int(text.size()))));
    box->setText(text);
}

// Looks up the last child code in the database rather than in the snapshot, shows it, and puts the
// code derived from it in the box. Needs a page with a parent list.
void TFAccCode_NE::propose(const QString& parent)
{
    const int level = levelOfPage();
    const QString last = LastChildCode(m_conn, parent);
    lastCodeLabel()->setText(last);
    const QString next = NextAccountCode(parent, last, m_levels.ownWidth(level));
    setCodeText(parent, next);
    qCInfo(lcAccCode).noquote() << "proposed" << next << "under" << parent << "last" << last;
}

// Runs on each showing, so a dialog reopened after a refusal starts with fresh lists and replays
// its presets. With all parents preset, that also proposes the code anew and clears the name.
void TFAccCode_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    const int p = int(page());
    const QString titles[2][4] = {
        {QStringLiteral("ايجاد حساب گروه"), QStringLiteral("ايجاد حساب کل"),
         QStringLiteral("ايجاد حساب معين"), QStringLiteral("ايجاد حساب تفصيل")},
        {QStringLiteral("اصلاح مشخصات حساب گروه"), QStringLiteral("اصلاح مشخصات حساب کل"),
         QStringLiteral("اصلاح مشخصات حساب معين"), QStringLiteral("اصلاح مشخصات حساب تفصيل")}};
    TitleLabel->setText(titles[FormKind == EditAccCode ? 1 : 0][p]);
    // Turned off while the lists load and on again even if loading fails; in that case the error
    // is reported and the dialog stays open.
    m_showing = false;
    try {
        loadLists();
    } catch (const db::DbError& ex) {
        app::ReportUnhandledException(ex);
    }
    m_showing = true;
    // Records the type and nature set at this moment as the values to return to if the user
    // declines a change; -1 means that none was set.
    m_typeChoice = -1;
    m_natureChoice = -1;
    for (int i = 0; i < 4; ++i)
        if (TypeHesab[i]->isChecked())
            m_typeChoice = i;
    for (int i = 0; i < 2; ++i)
        if (MandehKind[i]->isChecked())
            m_natureChoice = i;
    if (FormKind == EditAccCode) {
        cxTextEdit[p]->setFocus();
        return;
    }
    if (p == 0) {
        cxMaskEdit[0]->setFocus();
        return;
    }
    // Ordered from the outermost parent inward, the same order as the presets; only the first p
    // entries are used.
    QComboBox* lists[3] = {};
    if (p == 1)
        lists[0] = LG_koll;
    else if (p == 2)
        lists[0] = LG_moein, lists[1] = LK_Moein;
    else
        lists[0] = LG_Tafzil, lists[1] = LK_Tafzil, lists[2] = LM_Tafzil;
    const QString presets[3] = {ACCGroup, AccKoll, AccMoein};
    m_presetting = true;
    bool whole = true;
    // The order matters: choosing lists[i] fills lists[i + 1], so the next preset can be found
    // only afterwards. On the detail page with group and general preset but no subsidiary, two
    // lists are chosen, whole becomes false and the focus goes to the group list.
    for (int i = 0; i < p; ++i) {
        if (presets[i].isEmpty() || lists[i]->findData(presets[i]) <= 0) {
            whole = false;
            break;
        }
        chooseParent(lists[i], presets[i]);
    }
    m_presetting = false;
    // With the parents preset the proposal is in the code box and the name is what is left.
    if (whole && !cxMaskEdit[p]->text().isEmpty())
        cxTextEdit[p]->setFocus();
    else
        lists[0]->setFocus();
    qCInfo(lcAccCode).noquote() << "shown page" << p << "accounts" << m_visible.size() << "code"
                                << cxMaskEdit[p]->text();
}

// Checks the code when Enter is pressed in its box: exact length, then a parent that allows detail
// accounts, then a duplicate among the visible accounts. On success it empties the name and moves
// there; otherwise the focus returns to the code.
bool TFAccCode_NE::codeEntered()
{
    const int p = int(page());
    QLineEdit* box = cxMaskEdit[p];
    const QString code = box->text().trimmed();
    // The full length of a code on this level, parent's part included, since it is compared with
    // the whole text.
    const int length = m_levels.length(p + 1);
    if (code.size() != length) {
        ShowInfoMessage(QStringLiteral("در تعريف سطوح حسابداري طول کد %1 ").arg(kLevelWord[p]) +
                        QString::number(length) + QStringLiteral(" تعريف شده است") + u'\r' +
                        QStringLiteral("لطفا\" کد را به صورت صحيح وارد نماييد"));
        box->setFocus();
        box->selectAll();
        return false;
    }
    // The parent is taken from the leading characters of the code and read from the database, so
    // the answer is current. A NULL Can_Child counts as allowed, while a missing subsidiary gives
    // a null result and is refused.
    if (p == 3) {
        const db::Field can = db::Query::scalar(
            m_conn,
            QStringLiteral("SELECT COALESCE(Can_Child, 1) FROM Accounting_Code WHERE Acc_Code = "
                           ":C AND Acc_Level = 3"),
            {{QStringLiteral("C"), code.left(m_levels.length(3))}});
        if (can.isNull() || can.toInt() == 0) {
            ShowInfoMessage(T::CodeNoDetail);
            box->setFocus();
            return false;
        }
    }
    for (const AccountRow& r : m_visible)
        if (r.level == p + 1 && r.code == code) {
            // Shows the name of the existing account, so the user sees what the code is already
            // used for.
            cxTextEdit[p]->setText(r.name);
            ShowInfoMessage(QStringLiteral("اين %1 قبلاً براي سيستم تعريف شده است!")
                                .arg(p == 0 ? QStringLiteral("گروه حساب")
                                            : QStringLiteral("حساب ") + kLevelWord[p]));
            box->setFocus();
            // Only the part after the parent's code is selected, so typing replaces what may be
            // changed. If the level above has length 4 and the code 7 characters, the selection
            // starts at 4 and covers 3.
            const int own = p == 0 ? 0 : m_levels.length(p);
            box->setSelection(own, int(code.size()) - own);
            return false;
        }
    cxTextEdit[p]->clear();
    cxTextEdit[p]->setFocus();
    return true;
}

// Reached from the button and from Ctrl+S. It tests that the fields are filled, that a group has
// its nature and type, and that a detail account has a suitable parent. Length and duplicates are
// tested on Enter in codeEntered; here they are left to the procedure, whose answer -1 is shown as
// a bad length.
void TFAccCode_NE::confirm()
{
    const int p = int(page());
    const QString code = cxMaskEdit[p]->text().trimmed();
    const QString name = cxTextEdit[p]->text().trimmed();
    const QString word = kLevelWord[p];
    if (code.isEmpty()) {
        ShowInfoMessage(QStringLiteral("لطفا\" کد حساب %1 را وارد نماييد").arg(word));
        cxMaskEdit[p]->setFocus();
        return;
    }
    if (name.isEmpty()) {
        ShowInfoMessage(QStringLiteral("لطفا\" نام حساب %1 را وارد نماييد").arg(word));
        cxTextEdit[p]->setFocus();
        return;
    }
    if (p == 0) {
        if (!MandehKind[0]->isChecked() && !MandehKind[1]->isChecked()) {
            ShowInfoMessage(QStringLiteral("لطفا\" نوع مانده حساب را با دقت انتخاب نماييد\rنوع "
                                           "مانده حساب در صحت گزارشات حسابداري تاثير مستقيم "
                                           "دارد"));
            cxTextEdit[0]->setFocus();
            return;
        }
        bool typed = false;
        for (const QRadioButton* r : TypeHesab)
            typed = typed || r->isChecked();
        if (!typed) {
            ShowInfoMessage(QStringLiteral("لطفا\" نوع  حساب را با دقت انتخاب نماييد\rاگر از "
                                           "انواع حسابها و عملکرد آنها مطلع نيستيد از ايجاد گروه "
                                           "حساب جديد خودداري نماييد"));
            cxTextEdit[0]->setFocus();
            return;
        }
    }
    // Repeats the test of codeEntered, because Ctrl+S or a click on the button can get here
    // without Enter in the code box.
    if (p == 3) {
        const db::Field can = db::Query::scalar(
            m_conn,
            QStringLiteral("SELECT COALESCE(Can_Child, 1) FROM Accounting_Code WHERE Acc_Code = "
                           ":C AND Acc_Level = 3"),
            {{QStringLiteral("C"), code.left(m_levels.length(3))}});
        if (can.isNull() || can.toInt() == 0) {
            ShowInfoMessage(T::CodeNoDetail);
            cxMaskEdit[3]->setFocus();
            return;
        }
    }
    qCInfo(lcAccCode).noquote() << "confirmed page" << p << "code" << code;
    accept();
}

// Copies the current page into the caller's record after the dialog was accepted. Type and nature
// are written only on the group page and only when a button is checked; otherwise the caller's
// values stay.
void TFAccCode_NE::FillFormValue(TFormValue& v) const
{
    const int p = int(page());
    v.SelectedAccCode = cxMaskEdit[p]->text().trimmed();
    v.SelectedAccName = cxTextEdit[p]->text().trimmed();
    if (p == 0) {
        // The type is numbered from 1, so the first button gives 1 and the fourth 4, while the
        // nature below is the plain index as text, "0" or "1".
        for (int i = 0; i < 4; ++i)
            if (TypeHesab[i]->isChecked())
                v.SelectedAcc_Type = quint16(i + 1);
        for (int i = 0; i < 2; ++i)
            if (MandehKind[i]->isChecked())
                v.SelectedStatus = QString::number(i);
    }
    // Groups and general accounts can have children, a subsidiary only when its first radio button
    // is checked, and a detail account cannot, being the last level.
    v.SelectedCan_Child = p == 0 || p == 1 || (p == 2 && RadioGroup1[0]->isChecked());
    v.SelectedL_Bedeh = Currency();
    v.SelectedL_Bestan = Currency();
    v.SelectedSanadDest.clear();
    v.SeletedReadOnly = p == 0;
}

// Called after the click has already moved the check mark, so a refusal has to undo it. The
// question is asked only when editing; for a new account the choice is simply recorded in
// previous.
void TFAccCode_NE::askBeforeChange(QButtonGroup* group, int id, int& previous,
                                   const QString& question)
{
    if (FormKind == EditAccCode && m_showing && id != previous &&
        ShowQuestionMessage(question, mtConfirmation, mbYes | mbNo) != mrYes) {
        // The choice goes back to what it was.
        group->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, hence the switch to
        // non-exclusive around these steps.
        if (QAbstractButton* b = group->button(id))
            b->setChecked(false);
        // With previous at -1 there is no such button, and the group ends with nothing checked, as
        // it began.
        if (QAbstractButton* b = group->button(previous))
            b->setChecked(true);
        group->setExclusive(true);
        return;
    }
    previous = id;
}

// Handles Enter and Backspace in the code, name and parent boxes. Returning true swallows the key,
// which keeps Enter from reaching the dialog and pressing its default button in the middle of the
// entry.
bool TFAccCode_NE::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    for (int p = 0; p < 4; ++p) {
        if (o == cxMaskEdit[p] && enter) {
            codeEntered();
            return true;
        }
        if (o == cxTextEdit[p] && enter) {
            // Enter in the name only moves to the OK button; confirming takes a further key press.
            BtnOk->setFocus();
            return true;
        }
    }
    for (auto it = m_codeLabels.cbegin(); it != m_codeLabels.cend(); ++it) {
        auto* list = const_cast<QComboBox*>(it.key());
        if (o != list && o != list->lineEdit())
            continue;
        if (enter) {
            // A typed value: the code itself, else the first code or name that begins with it.
            const QString typed = NormalizeNumberText(list->currentText());
            QString code;
            // Exact matches are tried over the whole list first, starting after the blank row.
            // With codes 112 and 11 in that order, typing 11 picks 11, although 112 begins with it
            // too.
            for (int i = 1; i < list->count() && code.isEmpty(); ++i)
                if (list->itemData(i).toString() == typed || list->itemText(i) == typed)
                    code = list->itemData(i).toString();
            // The first row whose code or name begins with the text wins. The name is what follows
            // the first three-space separator, compared without regard to case.
            for (int i = 1; i < list->count() && code.isEmpty() && !typed.isEmpty(); ++i)
                if (list->itemData(i).toString().startsWith(typed) ||
                    list->itemText(i)
                        .section(QStringLiteral("   "), 1)
                        .startsWith(typed, Qt::CaseInsensitive))
                    code = list->itemData(i).toString();
            // Text that matches nothing is left for correction, and the earlier choice stays in
            // force.
            if (!typed.isEmpty() && code.isEmpty())
                return true;
            // Empty text arrives here with an empty code, which clears this parent and what
            // depends on it.
            chooseParent(list, code);
            return true;
        }
        // In the immediate parent's list Backspace drops the whole choice at once, with the code
        // built on it. In the other lists, or when nothing is chosen, it deletes a character as
        // usual.
        if (k->key() == Qt::Key_Backspace && list == immediateParent() &&
            !chosenCode(list).isEmpty()) {
            {
                const QSignalBlocker block(list);
                list->setCurrentIndex(0);
            }
            list->setProperty(kChosen, QString());
            clearFrom(list);
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(o, e);
}

// Runs the dialog until an account is stored or the user gives up. The result is the new code, or
// nullopt when the right is missing or the dialog is cancelled. The presets may be empty; the user
// then chooses the parents.
std::optional<QString> CreateAccountCode(QWidget* owner, db::Connection& c, AccPage page,
                                         const QString& group, const QString& general,
                                         const QString& subsidiary)
{
    // Tested before the dialog is built, so a user without the right never fills it in.
    if (!app::UserAccess.F_Account.contains(app::TI_Create)) {
        ShowInfoMessage(T::NoRight);
        return std::nullopt;
    }
    TFAccCode_NE w(owner, c);
    w.setPage(page);
    w.FormKind = NewAccCode;
    w.ACCGroup = group;
    w.AccKoll = general;
    w.AccMoein = subsidiary;
    const QString source = owner ? owner->objectName() : w.objectName();
    // Each pass shows the same dialog object again, so a database error or a refusal brings the
    // user back to it; only success or Cancel ends the loop.
    while (w.exec() == QDialog::Accepted) {
        TFormValue v;
        w.FillFormValue(v);
        int message = 0;
        try {
            db::StoredProc sp(c, QStringLiteral("New_Acc_Code;1"));
            sp.param(QStringLiteral("Acc_Code")) = v.SelectedAccCode;
            sp.param(QStringLiteral("Acc_Name")) = v.SelectedAccName;
            sp.param(QStringLiteral("Can_Child")) = v.SelectedCan_Child;
            sp.param(QStringLiteral("ReadOnly")) = v.SeletedReadOnly;
            sp.param(QStringLiteral("L_Bedeh")) = v.SelectedL_Bedeh;
            sp.param(QStringLiteral("L_Bestan")) = v.SelectedL_Bestan;
            sp.param(QStringLiteral("Status")) = db::Value::null(db::Value::Type::Text);
            sp.param(QStringLiteral("Acc_Type")) = db::Value::null(db::Value::Type::Text);
            sp.param(QStringLiteral("Message")).setOutput();
            sp.execProc();
            message = sp.param(QStringLiteral("Message")).asInteger();
        } catch (const db::DbError& e) {
            // A violation of the key PK_Accounting_Code is reported as a duplicate account, other
            // errors with the general insert text. The name must stay equal to the constraint's
            // name in the table definition.
            tavrik::ui::ReportCaughtError(source, e, T::InsertError,
                                          {{QStringLiteral("PK_Accounting_Code"), T::Duplicate}});
            continue;
        }
        qCInfo(lcAccCode).noquote() << "New_Acc_Code" << v.SelectedAccCode << "answered" << message;
        // The procedure answers 0 when the account was made; other values are its refusals,
        // explained by RefusalText before the dialog opens again.
        if (message == 0) {
            ShowInfoMessage(T::Created);
            return v.SelectedAccCode;
        }
        ShowInfoMessage(T::RefusalText(message));
    }
    return std::nullopt;
}

} // namespace tavrik::accounting::ui
