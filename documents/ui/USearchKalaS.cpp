/*
 * Lets the user pick a service goods item from a filtered list, and create one that is missing. In
 * TFSearchKalaS, Reopen reads m_items for the chosen group and filter, and fill copies them to
 * Grid row for row; locate and Selected depend on a grid row being the index into m_items, so the
 * grid must not be sorted or changed on its own. TFKalaS_NE only collects and checks the fields of
 * a new item: CreateItem takes its Input after acceptance, does the insert and reads the list
 * again. New groups and units, however, are stored at once from inside that dialog, even if it is
 * cancelled later.
 */
#include "documents/ui/USearchKalaS.h"

#include "app/ui/ShareFormPages.h"
#include "app/ui/UShareForm.h"
#include "goods/master/GoodsUnits.h"

#include "app/Access.h"
#include "app/SharedChecks.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QTableWidget>

namespace tavrik::documents::ui {

using app::LogFormError;

namespace {
// Starts at warning level, so the counts and creations logged at info level appear only when the
// logging rules enable them.
Q_LOGGING_CATEGORY(lcPicker, "tavrik.documents.service.picker", QtWarningMsg)

bool noRight(bool granted)
{
    if (granted)
        return false;
    ShowInfoMessage(ServiceTexts::NoRight);
    return true;
}

// Adds the native code and the message of the error, each on its own line, for failures that no
// known constraint name explains.
QString databaseErrorText(const db::DbError& e)
{
    return QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي") + u'\r' + e.nativeCode() +
           u'\r' + e.message();
}

} // namespace

// Builds the widgets, fills the group list, and only then connects the signals and loads the
// items, so that the dialog has its rows before it is shown.
TFSearchKalaS::TFSearchKalaS(QWidget* owner, db::Connection& c, EditBillSKind kind)
    : QDialog(owner), m_c(c), m_kind(kind)
{
    setObjectName(QStringLiteral("FSearchKalaS"));
    setWindowTitle(QStringLiteral("انتخاب كالاي خدماتي"));
    setLayoutDirection(Qt::RightToLeft);
    FS_Kind = ServiceKind(kind).pickerKind;
    auto* v = new QVBoxLayout(this);
    auto* top = new QFormLayout();
    CxGroup = new QComboBox(this);
    CxGroup->setObjectName(QStringLiteral("CxGroup"));
    // Entry 0 means that no group is chosen: Reopen passes its empty code on, and eventFilter
    // tests for an index above 0.
    CxGroup->addItem(QString(), QString());
    try {
        db::Query q(c, QStringLiteral("SELECT Ks_GCode, Ks_GName FROM Ks_Group WHERE Ks_GCode IS "
                                      "NOT NULL ORDER BY Ks_GName"));
        q.exec();
        while (q.next())
            CxGroup->addItem(q.at(1).toString() + QStringLiteral(" (") + q.at(0).toString() +
                                 QStringLiteral(")"),
                             q.at(0).toString());
    } catch (const db::DbError& e) {
        // A failed group read is only logged; the picker still opens, with the empty entry and
        // whatever groups were added before the failure.
        LogFormError(objectName(), e);
    }
    top->addRow(QStringLiteral("گروه کالا :"), CxGroup);
    auto* search = new QHBoxLayout();
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setLayoutDirection(Qt::LeftToRight);
    BtnNew = tavrik::ui::MakeButton(this, "BtnNew", QStringLiteral("+"), {},
                                    QStringLiteral("ايجاد کالاي خدماتي جديد"),
                                    tavrik::ui::ButtonKeys::NoFocus);
    search->addWidget(new QLabel(QStringLiteral("نام کالا :"), this));
    search->addWidget(Edit1, 2);
    search->addWidget(new QLabel(QStringLiteral("کد کالا :"), this));
    search->addWidget(Edit2, 1);
    search->addWidget(BtnNew);
    top->addRow(QStringLiteral(": جستجو"), search);
    Ed_Filter = new QLineEdit(this);
    Ed_Filter->setObjectName(QStringLiteral("Ed_Filter"));
    top->addRow(QStringLiteral(": فيلتــــر"), Ed_Filter);
    v->addLayout(top);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(6);
    Grid->setHorizontalHeaderLabels({QStringLiteral("كد كالا"), QStringLiteral("نام كالا"),
                                     QStringLiteral("گروه كالا"), QStringLiteral("مبلغ خريد"),
                                     QStringLiteral("مبلغ فروش"), QStringLiteral("شرح كالا")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Grid->verticalHeader()->hide();
    v->addWidget(Grid, 1);
    auto* buttons = new QHBoxLayout();
    BtnSelect = tavrik::ui::MakeButton(this, "BtnSelect", QStringLiteral("انتخاب"));
    BtnCancel =
        tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addWidget(BtnSelect);
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    v->addLayout(buttons);
    resize(760, 480);

    // Connected after the combo is filled: adding the first entry changes the current index, which
    // would have run Reopen before Grid existed.
    connect(CxGroup, &QComboBox::currentIndexChanged, this, [this] { Reopen(); });
    connect(Ed_Filter, &QLineEdit::textChanged, this, [this] { Reopen(); });
    // textEdited reports typing only, not setText, so code that sets Edit1 has to call locate
    // itself. Ed_Filter uses textChanged, which reports both.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) { locate(true, t); });
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) { locate(false, t); });
    connect(BtnNew, &QPushButton::clicked, this, &TFSearchKalaS::CreateItem);
    connect(BtnSelect, &QPushButton::clicked, this, &TFSearchKalaS::Choose);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &TFSearchKalaS::Choose);
    // Keys reach the focused child before the dialog, so eventFilter has to watch each of these
    // widgets to steer them.
    for (QWidget* w : {static_cast<QWidget*>(CxGroup), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Ed_Filter),
                       static_cast<QWidget*>(Grid)})
        w->installEventFilter(this);
    Reopen();
}

// Runs on each change of group or filter text, so every typed letter is a new read. The selection
// goes back to the first row through fill.
void TFSearchKalaS::Reopen()
{
    QString pattern;
    const QString f = Ed_Filter->text().trimmed();
    if (!f.isEmpty()) {
        // A `*` still present after BuildLikePattern becomes `%`, and the whole is wrapped in `%`
        // to match anywhere: a pattern of ab*cd ends as %ab%cd%. A blank filter skips this and
        // leaves the pattern empty.
        app::BuildLikePattern(f, pattern);
        pattern = QStringLiteral("%") + pattern.replace(u'*', u'%') + QStringLiteral("%");
    }
    try {
        m_items = ServiceItemsFor(m_c, m_kind, CxGroup->currentData().toString(), pattern);
    } catch (const db::DbError& e) {
        LogFormError(objectName(), e);
        ShowInfoMessage(ServiceTexts::DatabaseError + u'\r' + e.message());
        // Without this the grid would go on offering rows of the previous group or filter after a
        // failed read.
        m_items.clear();
    }
    fill();
}

// Shrinking the row count deletes surplus rows, and setItem deletes the cell it replaces, so no
// clearing is needed beforehand.
void TFSearchKalaS::fill()
{
    Grid->setRowCount(int(m_items.size()));
    for (int r = 0; r < m_items.size(); ++r) {
        const ServiceItem& s = m_items[r];
        // The order follows the header captions: code, name, group, purchase price, sale price,
        // description. Prices are shown without decimals; m_items keeps the exact values.
        const QString cells[] = {s.code, s.name, s.group, s.prKh.toFixed(0), s.prFo.toFixed(0),
                                 s.desc};
        for (int col = 0; col < 6; ++col)
            Grid->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    // Gives Choose a current row from the start, so Enter in the grid works without moving first.
    if (!m_items.isEmpty())
        Grid->setCurrentCell(0, 0);
    qCInfo(lcPicker).noquote() << "services" << m_items.size();
}

// Moves to the first item whose name or code begins with the text, case sensitively. With codes
// 0112, 1203 and 1210, typing 12 selects 1203. Without a match the current row stays where it is.
// It searches only the loaded items, so the group and filter limit it.
void TFSearchKalaS::locate(bool byName, const QString& text)
{
    for (int r = 0; r < m_items.size(); ++r)
        if ((byName ? m_items[r].name : m_items[r].code).startsWith(text)) {
            Grid->setCurrentCell(r, 0);
            return;
        }
}

// Returns a copy of the item at the current row. currentRow is -1 when there is none, hence the
// lower bound.
std::optional<ServiceItem> TFSearchKalaS::Selected() const
{
    const int r = Grid->currentRow();
    if (r < 0 || r >= m_items.size())
        return std::nullopt;
    return m_items[r];
}

// An empty list closes the dialog as rejected after a message. With rows but no current one,
// nothing happens and the dialog stays open. After acceptance the opener reads the item through
// Selected.
void TFSearchKalaS::Choose()
{
    if (m_items.isEmpty()) {
        ShowInfoMessage(QStringLiteral("هيچ کالايي براي انتخاب وجود ندارد"));
        reject();
        return;
    }
    if (Selected())
        accept();
}

// For an opener that passes on a letter already typed. setText does not emit textEdited, so the
// search is started by hand; showEvent then sees the text and puts the focus in Edit1.
void TFSearchKalaS::StartWithName(const QString& letter)
{
    Edit1->setText(letter);
    locate(true, letter);
}

// Here setText is enough: textChanged runs Reopen, unless the text was the same already.
void TFSearchKalaS::StartWithFilter(const QString& letter)
{
    Ed_Filter->setText(letter);
    Ed_Filter->setCursorPosition(int(letter.size()));
}

// Checks the right before the dialog opens, and inserts only after it was accepted. Both a
// database error and an answer other than 1 end in a message, but only the error skips the new
// read of the list.
void TFSearchKalaS::CreateItem()
{
    if (noRight(app::UserAccess.F_KalaS.contains(app::TI_Create)))
        return;
    TFKalaS_NE dlg(this, m_c);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const ServiceItemInput in = dlg.Input();
    int rv = 0;
    try {
        rv = CreateServiceItem(m_c, in);
    } catch (const db::DbError& e) {
        LogFormError(objectName(), e);
        // The name of the violated constraint tells a duplicate code from a duplicate name, each
        // with its own message; the comparison ignores case.
        if (e.constraint().compare(QStringLiteral("PK_KalaS"), Qt::CaseInsensitive) == 0)
            ShowInfoMessage(QStringLiteral("کد کالا نمي توان تکراري باشد"));
        else if (e.constraint().compare(QStringLiteral("IX_KalaS"), Qt::CaseInsensitive) == 0)
            ShowInfoMessage(QStringLiteral("نام کالا نمي توان تکراري باشد"));
        else
            ShowInfoMessage(databaseErrorText(e));
        return;
    }
    qCInfo(lcPicker).noquote() << "created" << in.code << "answer" << rv;
    Reopen();
    // Answer 1 means created, and the new row is selected by its code. The list still obeys the
    // group and filter, so an item they exclude is not found and the first row stays current.
    if (rv == 1)
        locate(false, in.code.trimmed());
    else if (const QString t = ServiceItemAnswerText(rv); !t.isEmpty())
        ShowInfoMessage(t);
}

// Text in Edit1 at this point comes from StartWithName, so the cursor goes behind it and typing
// continues the word. Otherwise the filter box gets the focus, behind the text StartWithFilter may
// have set.
void TFSearchKalaS::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!Edit1->text().isEmpty()) {
        Edit1->setFocus();
        Edit1->setCursorPosition(int(Edit1->text().size()));
        return;
    }
    Ed_Filter->setFocus();
    Ed_Filter->setCursorPosition(int(Ed_Filter->text().size()));
}

// Steers the keyboard: Esc rejects from any watched widget, and Enter or Down leads through the
// boxes towards the grid, where Enter chooses. Returning true swallows the key; an Enter that went
// on to QDialog could press its default button instead.
bool TFSearchKalaS::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (watched == Grid && enter) {
        Choose();
        return true;
    }
    if (watched == Edit1) {
        if (enter) {
            Grid->setFocus();
            return true;
        }
        // Down goes from the name box to the code box, and a second Down from there to the grid;
        // Enter goes to the grid directly.
        if (k->key() == Qt::Key_Down) {
            Edit2->setFocus();
            return true;
        }
    }
    if ((watched == Edit2 || watched == Ed_Filter) && (enter || k->key() == Qt::Key_Down)) {
        Grid->setFocus();
        return true;
    }
    // Delete empties the whole filter instead of one character, and textChanged then loads the
    // unfiltered list.
    if (watched == Ed_Filter && k->key() == Qt::Key_Delete) {
        Ed_Filter->clear();
        return true;
    }
    // With a group chosen the list is already narrowed, so Enter goes to the grid; on the empty
    // entry it goes to the name search. The cast gives both branches one pointer type.
    if (watched == CxGroup && enter) {
        (CxGroup->currentIndex() > 0 ? static_cast<QWidget*>(Grid) : Edit1)->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// The create dialog.

TFKalaS_NE::TFKalaS_NE(QWidget* owner, db::Connection& c) : QDialog(owner), m_c(c)
{
    setObjectName(QStringLiteral("FKalaS_NE"));
    setWindowTitle(QStringLiteral("ايجاد و اصلاح كالاي خدماتي"));
    setLayoutDirection(Qt::RightToLeft);
    auto* form = new QFormLayout(this);
    LookupGroupS = new QComboBox(this);
    LookupGroupS->setObjectName(QStringLiteral("LookupGroupS"));
    BtnNewGroup =
        tavrik::ui::MakeButton(this, "BtnNewGroup", QStringLiteral("+"), {},
                               QStringLiteral("ايجاد گروه جديد"), tavrik::ui::ButtonKeys::NoFocus);
    auto* g = new QHBoxLayout();
    g->addWidget(LookupGroupS, 1);
    g->addWidget(BtnNewGroup);
    form->addRow(QStringLiteral("گروه کالاي خدماتي :"), g);
    auto* kinds = new QGroupBox(QStringLiteral("  نوع كالا  "), this);
    auto* kl = new QHBoxLayout(kinds);
    KindKh = new QRadioButton(QStringLiteral("&خريد خدمات"), kinds);
    KindFo = new QRadioButton(QStringLiteral("&فروش خدمات"), kinds);
    KindBoth = new QRadioButton(QStringLiteral("&هردو"), kinds);
    // Checked before the connections below: kindChanged writes to Ks_PrFo and Ks_PrKh, which are
    // created only further down.
    KindBoth->setChecked(true);
    for (QRadioButton* r : {KindKh, KindFo, KindBoth}) {
        kl->addWidget(r);
        // Switching the kind toggles two buttons, one off and one on. Reacting only to the one
        // turned on runs kindChanged once per switch.
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                kindChanged();
        });
    }
    form->addRow(kinds);
    KsCode = new QLineEdit(this);
    KsCode->setObjectName(QStringLiteral("KsCode"));
    // The code is not typed by the user: it comes from NextServiceCode at the end of the
    // constructor.
    KsCode->setReadOnly(true);
    KsCode->setLayoutDirection(Qt::LeftToRight);
    form->addRow(QStringLiteral("کد کالا :"), KsCode);
    Ks_UserCode = new QLineEdit(this);
    Ks_UserCode->setObjectName(QStringLiteral("Ks_UserCode"));
    // Five characters, the same length as the part of the code proposed for it below.
    Ks_UserCode->setMaxLength(5);
    Ks_UserCode->setLayoutDirection(Qt::LeftToRight);
    form->addRow(QStringLiteral("كد كاربر :"), Ks_UserCode);
    LookupUnitS = new QComboBox(this);
    LookupUnitS->setObjectName(QStringLiteral("LookupUnitS"));
    BtnNewUnit =
        tavrik::ui::MakeButton(this, "BtnNewUnit", QStringLiteral("+"), {},
                               QStringLiteral("ايجاد واحد جديد"), tavrik::ui::ButtonKeys::NoFocus);
    auto* u = new QHBoxLayout();
    u->addWidget(LookupUnitS, 1);
    u->addWidget(BtnNewUnit);
    form->addRow(QStringLiteral("واحد کالا :"), u);
    Ks_Name = new QLineEdit(this);
    Ks_Name->setObjectName(QStringLiteral("Ks_Name"));
    Ks_Name->setMaxLength(52);
    form->addRow(QStringLiteral("نام کالا :"), Ks_Name);
    Ks_Note = new QLineEdit(this);
    Ks_Note->setObjectName(QStringLiteral("Ks_Note"));
    Ks_Note->setMaxLength(52);
    form->addRow(QStringLiteral("شرح کالا :"), Ks_Note);
    Ks_PrFo = tavrik::ui::MakeNumberBox(this, "Ks_PrFo");
    Ks_PrKh = tavrik::ui::MakeNumberBox(this, "Ks_PrKh");
    form->addRow(QStringLiteral("بهاي فروش كالا :"), Ks_PrFo);
    form->addRow(QStringLiteral("بهاي خريــد كالا :"), Ks_PrKh);
    Ch_KalaHasTax = new QCheckBox(QStringLiteral("تعريف درصد ماليات و عوارض"), this);
    Ch_KalaHasTax->setObjectName(QStringLiteral("Ch_KalaHasTax"));
    form->addRow(Ch_KalaHasTax);
    Ed_TaxRate = tavrik::ui::MakeNumberBox(this, "Ed_TaxRate", false,
                                           tavrik::ui::NumberValidator::Kind::Decimal);
    Ed_DutyRate = tavrik::ui::MakeNumberBox(this, "Ed_DutyRate", false,
                                            tavrik::ui::NumberValidator::Kind::Decimal);
    // Matches the unchecked Ch_KalaHasTax; from here on its toggled signal enables and disables
    // both rates together.
    Ed_TaxRate->setEnabled(false);
    Ed_DutyRate->setEnabled(false);
    form->addRow(QStringLiteral("درصد ماليات  بر ارزش افزوده :"), Ed_TaxRate);
    form->addRow(QStringLiteral("درصد عوارض :"), Ed_DutyRate);
    auto* buttons = new QHBoxLayout();
    BtnOk =
        tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("تاييد"), QStringLiteral("Ctrl+S"));
    BtnCancel =
        tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    form->addRow(buttons);
    connect(Ch_KalaHasTax, &QCheckBox::toggled, this, [this](bool on) {
        Ed_TaxRate->setEnabled(on);
        Ed_DutyRate->setEnabled(on);
    });
    connect(BtnOk, &QPushButton::clicked, this, &TFKalaS_NE::ValidateAndAccept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnNewGroup, &QPushButton::clicked, this, &TFKalaS_NE::NewGroup);
    connect(BtnNewUnit, &QPushButton::clicked, this, &TFKalaS_NE::NewUnit);
    loadGroups();
    loadUnits();
    try {
        const QString code = NextServiceCode(m_c);
        // An empty answer means that the codes are used up. The user is told so, KsCode stays
        // empty and the focus goes to the cancel button.
        if (code.isEmpty()) {
            ShowInfoMessage(QStringLiteral("کد کالاي مورد نظر از حد مجاز بيشتر شده است. ديگر "
                                           "نميتوانيد کالاي خدماتي ايجاد کنيد"));
            BtnCancel->setFocus();
        } else {
            KsCode->setText(code);
            // Proposes the last five characters as the user code, which can still be edited:
            // 1200037 gives 00037.
            Ks_UserCode->setText(code.right(5));
        }
    } catch (const db::DbError& e) {
        LogFormError(objectName(), e);
        ShowInfoMessage(ServiceTexts::DatabaseError + u'\r' + e.message());
    }
}

// Refills from scratch and so loses the current choice; NewGroup selects the new entry afterwards.
// The blank entry carries an empty code, which Input passes on when no group is chosen.
void TFKalaS_NE::loadGroups()
{
    LookupGroupS->clear();
    LookupGroupS->addItem(QString(), QString());
    db::Query q(m_c, QStringLiteral("SELECT Ks_GCode, Ks_GName FROM Ks_Group WHERE Ks_GCode IS NOT "
                                    "NULL ORDER BY Ks_GName"));
    q.exec();
    while (q.next())
        LookupGroupS->addItem(q.at(1).toString(), q.at(0).toString());
}

// Works as loadGroups does, but the data is a number, with 0 on the blank entry for no unit
// chosen.
void TFKalaS_NE::loadUnits()
{
    LookupUnitS->clear();
    LookupUnitS->addItem(QString(), 0);
    db::Query q(m_c, QStringLiteral("SELECT U_Code1, Name FROM Unit1 ORDER BY U_Code1"));
    q.exec();
    while (q.next())
        LookupUnitS->addItem(q.at(1).toString(), q.at(0).toInt());
}

// Each change of kind sets both prices back to 0, so an amount typed for one kind cannot stay
// behind in a box that is now disabled. A purchase-only item locks the sale price, a sale-only
// item the purchase price, and the third kind leaves both open.
void TFKalaS_NE::kindChanged()
{
    Ks_PrFo->setEnabled(true);
    Ks_PrKh->setEnabled(true);
    Ks_PrFo->setText(QStringLiteral("0"));
    Ks_PrKh->setText(QStringLiteral("0"));
    if (KindKh->isChecked())
        Ks_PrFo->setEnabled(false);
    if (KindFo->isChecked())
        Ks_PrKh->setEnabled(false);
}

// Takes the fields as they stand, without checking. It serves ValidateAndAccept while the dialog
// is open and CreateItem after it has closed, so both see the same values.
ServiceItemInput TFKalaS_NE::Input() const
{
    ServiceItemInput v;
    v.groupCode = LookupGroupS->currentData().toString();
    v.code = KsCode->text();
    v.userCode = Ks_UserCode->text();
    v.name = Ks_Name->text();
    v.desc = Ks_Note->text();
    v.unitCode = LookupUnitS->currentData().toInt();
    // 0 is purchase, 1 is sale and 2 is both, in the order of the radio buttons.
    v.kindIndex = KindKh->isChecked() ? 0 : KindFo->isChecked() ? 1 : 2;
    // A box whose text gives no number counts as zero. The rates are passed on even when hasTax is
    // false, because disabling a box keeps its text.
    v.prFo = Ks_PrFo->currency().value_or(Currency());
    v.prKh = Ks_PrKh->currency().value_or(Currency());
    v.hasTax = Ch_KalaHasTax->isChecked();
    v.taxRate = Ed_TaxRate->currency().value_or(Currency());
    v.dutyRate = Ed_DutyRate->currency().value_or(Currency());
    return v;
}

// An empty message means valid and closes the dialog. Otherwise it stays open with all entries
// kept, and the focus moves to the field that ValidateServiceItem names; for the group and the
// unit the list drops down as well.
void TFKalaS_NE::ValidateAndAccept()
{
    const ItemCheck r = ValidateServiceItem(Input());
    if (r.message.isEmpty()) {
        accept();
        return;
    }
    ShowInfoMessage(r.message);
    switch (r.focus) {
    case ItemField::Group:
        LookupGroupS->setFocus();
        LookupGroupS->showPopup();
        break;
    case ItemField::Code:
        KsCode->setFocus();
        break;
    case ItemField::Name:
        Ks_Name->setFocus();
        break;
    case ItemField::Unit:
        LookupUnitS->setFocus();
        LookupUnitS->showPopup();
        break;
    case ItemField::TaxRate:
        Ed_TaxRate->setFocus();
        break;
    case ItemField::PrKh:
        Ks_PrKh->setFocus();
        break;
    case ItemField::PrFo:
        Ks_PrFo->setFocus();
        break;
    case ItemField::None:
        break;
    }
}

// The shared form only asks for the name; the group is stored here, at once and independently of
// whether the item is created later.
void TFKalaS_NE::NewGroup()
{
    if (noRight(app::UserAccess.F_GroupS.contains(app::TI_Create)))
        return;
    app::TFShareForm f(this, &m_c);
    f.setActivePage(app::TFShareForm::Tb_GroupS);
    f.setWindowTitle(QStringLiteral("ايجاد گروه كالاي خدماتي"));
    if (f.exec() != mrOk)
        return;
    const QString name = f.GroupS->Name_GroupS->text().trimmed();
    try {
        const int rv = CreateServiceGroup(m_c, name);
        if (const QString t = ServiceGroupAnswerText(rv); !t.isEmpty())
            ShowInfoMessage(t);
        // Only answer 1 stands for a new group. It is selected by the same trimmed name that was
        // stored, since findText looks for the exact text.
        if (rv == 1) {
            loadGroups();
            LookupGroupS->setCurrentIndex(LookupGroupS->findText(name));
            LookupGroupS->setFocus();
        }
    } catch (const db::DbError& e) {
        LogFormError(objectName(), e);
        if (e.constraint().compare(QStringLiteral("PK_Ks_Group"), Qt::CaseInsensitive) == 0)
            ShowInfoMessage(QStringLiteral("کد گروه كالاي خدماتي نمي توان تکراري باشد"));
        else if (e.constraint().compare(QStringLiteral("IX_Ks_Group"), Qt::CaseInsensitive) == 0)
            ShowInfoMessage(QStringLiteral("نام گروه كالاي خدماتي نمي توان تکراري باشد"));
        else
            ShowInfoMessage(databaseErrorText(e));
    }
}

// Stores the unit at once, like NewGroup, but rights, checks and error texts also lie with
// CreateUnit, which gets the user's access and returns messages instead of a bare number.
void TFKalaS_NE::NewUnit()
{
    if (noRight(app::UserAccess.F_Unit.contains(app::TI_Create)))
        return;
    // The goods' own unit page and procedure: a unit made here is one of the goods units.
    app::TFShareForm f(this, &m_c);
    f.setActivePage(app::TFShareForm::Tb_Unit);
    f.setWindowTitle(QStringLiteral("ايجاد واحد"));
    if (f.exec() != mrOk)
        return;
    const QString name = f.Unit->NAME_UNIT->text().trimmed();
    const goods::master::MasterResult r =
        goods::master::CreateUnit(m_c, app::UserAccess, name, f.Unit->RzRadioButton2->isChecked(),
                                  f.Unit->Cx_TaxCode->text(), objectName());
    // Shown before the test of done, so a refusal explains itself and a success can carry remarks
    // too.
    for (const QString& m : r.messages)
        ShowInfoMessage(m);
    if (!r.done())
        return;
    loadUnits();
    LookupUnitS->setCurrentIndex(LookupUnitS->findText(name));
    LookupUnitS->setFocus();
}

// Handles the keys that the focused field leaves unused; the rest go to QDialog.
void TFKalaS_NE::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_S && (e->modifiers() & Qt::ControlModifier)) {
        ValidateAndAccept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // The name stands for unsaved input: with it empty, Esc closes without asking, whatever
        // the other fields hold. Any answer other than 6 keeps the dialog open.
        if (!Ks_Name->text().isEmpty() &&
            ShowQuestionMessage(QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي "
                                               "خواهيد از اين قسمت خارج شويد")) != 6)
            return;
        done(QDialog::Rejected);
        return;
    }
    // Enter moves to the next field; passed on to QDialog, it could press the default button in
    // the middle of the entry.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::documents::ui
