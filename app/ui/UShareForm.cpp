#include "app/ui/UShareForm.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/ui/LabelReport.h"
#include "app/ui/U_PrintLabel_NE.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/NumberText.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/Teardown.h"
#include "database/procedures/shared_lists.h"
#include "platform/db/Query.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <numeric>

namespace tavrik::app {

// With QT_LOGGING_RULES=tavrik.shareform.info=true the page shown and how the dialog closes
// are written, for the tests of the real program.
Q_LOGGING_CATEGORY(lcShareForm, "tavrik.shareform", QtWarningMsg)

using db::Query;
namespace T = ShareTexts;

namespace {

bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

QLineEdit* textBox(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setLayoutDirection(Qt::RightToLeft);
    return e;
}

tavrik::ui::NumberEdit*
numberBox(QWidget* parent, const char* name, bool allowNegative,
          tavrik::ui::NumberValidator::Kind kind = tavrik::ui::NumberValidator::Kind::Integer)
{
    auto* e = new tavrik::ui::NumberEdit(parent, kind, allowNegative);
    e->setObjectName(QString::fromLatin1(name));
    e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

QHBoxLayout* buttonRow(QPushButton* a, QPushButton* b = nullptr)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(a);
    if (b)
        row->addWidget(b);
    return row;
}

// The least picker of the accounting subsystem's voucher search: the non-final vouchers of a
// set, newest first.
QString pickNonFinalVoucher(QWidget* owner, db::Connection& c, int sanadKind)
{
    QDialog d(owner);
    d.setObjectName(QStringLiteral("FFindSanad"));
    d.setWindowTitle(T::FindSanadCaption);
    d.setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(label(&d, "Caption", T::FindSanadCaption));
    auto* list = new QListWidget(&d);
    list->setObjectName(sanadKind == 2 ? QStringLiteral("MSSanad2")
                                       : QStringLiteral("Ms_Find_Open"));
    lay->addWidget(list);
    Query q(c, sanadKind == 2 ? QStringLiteral("SELECT M_Num FROM HeadS2 WHERE Fiexd = 0 ORDER BY "
                                               "M_Num DESC")
                              : QStringLiteral("SELECT M_Num FROM HeadS WHERE Fiexd = 0 ORDER BY "
                                               "M_Num DESC"));
    q.exec();
    while (q.next())
        list->addItem(QString::number(q[u"M_Num"].toInt64()));
    if (list->count() > 0)
        list->setCurrentRow(0);
    QObject::connect(list, &QListWidget::itemActivated, &d, &QDialog::accept);
    if (d.exec() != QDialog::Accepted || !list->currentItem())
        return QString();
    return list->currentItem()->text();
}

// The least account-party picker of the accounting subsystem: the persons with their detail
// accounts, those under `demandCode` when it is given.
std::optional<TSelectedTH> pickPerson(QWidget* owner, db::Connection& c, const QString& demandCode)
{
    QDialog d(owner);
    d.setObjectName(QStringLiteral("FSelectTarafHesab"));
    d.setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(&d);
    auto* list = new QListWidget(&d);
    list->setObjectName(QStringLiteral("Persons"));
    lay->addWidget(list);
    Query q(c, QStringLiteral("SELECT g.Guy_Code, g.G_Name, ga.Acc_Code FROM Guys g JOIN Guys_Acc "
                              "ga ON ga.G_Code = g.Guy_Code ORDER BY g.G_Name, ga.Acc_Code"));
    q.exec();
    QList<TSelectedTH> persons;
    while (q.next() && persons.size() < 10000) {
        TSelectedTH p;
        p.TH_SelectedKind = 1;
        p.TH_Code = q[u"Guy_Code"].toString();
        p.TH_Name = q[u"G_Name"].toString();
        p.TH_Dem_AccCode = q[u"Acc_Code"].toString();
        if (!demandCode.isEmpty() && !p.TH_Dem_AccCode.startsWith(demandCode))
            continue;
        list->addItem(p.TH_Name + QStringLiteral(" - ") + p.TH_Dem_AccCode);
        persons.append(p);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    QObject::connect(list, &QListWidget::itemActivated, &d, &QDialog::accept);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    const int row = list->currentRow();
    return row >= 0 && row < persons.size() ? persons[row] : TSelectedTH{};
}

QTableWidgetItem* cell(const QString& text, const QVariant& sortKey = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (sortKey.isValid())
        item->setData(Qt::UserRole, sortKey);
    return item;
}

} // namespace

QString GridStyleSheet(const QString& name)
{
    // The predefined sheets, by the names the desktop option stores.
    static const QHash<QString, QString> sheets = {
        {QStringLiteral("Standard"),
         QStringLiteral("QTableView { gridline-color: #b8b8b8; selection-background-color: "
                        "#3874c8; selection-color: white; } QHeaderView::section { "
                        "background: #e4e4e4; padding: 2px; border: 1px solid #b8b8b8; }")},
        {QStringLiteral("Blue"),
         QStringLiteral("QTableView { background: white; alternate-background-color: #e8f0fb; "
                        "gridline-color: #9fb6d9; selection-background-color: #2f5f9e; "
                        "selection-color: white; } QHeaderView::section { background: #c9daf2; "
                        "padding: 2px; border: 1px solid #9fb6d9; }")},
        {QStringLiteral("Green"),
         QStringLiteral("QTableView { background: white; alternate-background-color: #eaf5e6; "
                        "gridline-color: #a7cc9b; selection-background-color: #3d7f2c; "
                        "selection-color: white; } QHeaderView::section { background: #cfe8c6; "
                        "padding: 2px; border: 1px solid #a7cc9b; }")},
    };
    return sheets.value(name.trimmed());
}

bool ApplyDefaultGridStyle(QWidget* window)
{
    if (!window)
        return false;
    const QString sheet = GridStyleSheet(Opt.DefaultGridStyleName);
    if (sheet.isEmpty())
        return false;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!qobject_cast<QTableView*>(view))
            continue;
        view->setUpdatesEnabled(false);
        view->setAlternatingRowColors(true);
        view->setStyleSheet(sheet);
        view->setUpdatesEnabled(true);
    }
    return true;
}

std::function<QString(QWidget*, db::Connection&, int)> TFShareForm::VoucherPicker =
    pickNonFinalVoucher;
std::function<bool(QWidget*, const TFShareForm::LabelReportRequest&, const std::function<void()>&)>
    TFShareForm::LabelReport = ShowLabelReport;
std::function<bool(QWidget*, db::Connection&, qint64)> TFShareForm::LabelModelEditor =
    EditLabelModel;
std::function<std::optional<TSelectedTH>(QWidget*, db::Connection&, const QString&)>
    TFShareForm::PersonPicker = pickPerson;

TFShareForm::~TFShareForm()
{
    tavrik::ui::DisconnectChildrenFrom(this);
}

TFShareForm::TFShareForm(QWidget* AOwner, db::Connection* connection)
    : QDialog(AOwner), m_conn(connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FShareForm"));
    setWindowTitle(T::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(452, 291);
    if (FDM0) {
        ThisYearIsFirst = FDM0->ThisYearIsFirst;
        CoId = FDM0->Active_Co_Id;
    }
    NextYearCreated = ActiveYearFlags.testFlag(Create_Next_Year);
    auto* lay = new QVBoxLayout(this);
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    lay->addWidget(cxPageControl1);
    buildPages();
    ApplyDefaultGridStyle(this);
}

void TFShareForm::buildPages()
{
    for (int i = 0; i < PageCount; ++i) {
        QWidget* page = nullptr;
        switch (i) {
        case Tb_Sandogh:
        case Tb_Hazineh:
        case Tb_Daramad:
            page = buildSandogh(i);
            break;
        case Tb_Unit:
            page = buildUnit();
            break;
        case Tb_GroupS:
            page = buildGroupS();
            break;
        case Tb_GetSanadNumber:
            page = buildGetSanad();
            break;
        case Tb_NewSanadNU:
            page = buildNewSanad();
            break;
        case TB_ChapCheqe:
            page = buildCheque();
            break;
        case Tb_NewSanadNuForGhate:
            page = buildGhate();
            break;
        case Tb_ChapBarcode:
            page = buildLabel();
            break;
        case TB_SodVaZian:
            page = buildProfit();
            break;
        case Tb_ResidPrintFactor:
            page = buildResid();
            break;
        case Tb_SanadDesc:
            page = buildSanadDesc();
            break;
        case Tb_SearchFactor:
            page = buildSearchFactor();
            break;
        default:
            // Pages no window opens stay empty.
            page = new QWidget(cxPageControl1);
            page->setObjectName(QStringLiteral("Page%1").arg(i));
            break;
        }
        cxPageControl1->addWidget(page);
    }
}

QWidget* TFShareForm::buildSandogh(int pageIndex)
{
    auto* page = new QWidget(cxPageControl1);
    auto* form = new QFormLayout;
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(form);
    QLabel* code = label(page, nullptr);
    QLineEdit* name = textBox(page, "", 50);
    QLineEdit* note = textBox(page, "", 50);
    QPushButton* ok = button(page, "", T::Confirm + QStringLiteral("  Ctrl+S"));
    QPushButton* cancel = button(page, "", T::Cancel + QStringLiteral("  Esc"));
    form->addRow(QStringLiteral("کد :"), code);
    form->addRow(QStringLiteral("نام :"), name);
    form->addRow(QStringLiteral("شرح :"), note);
    if (pageIndex == Tb_Sandogh) {
        page->setObjectName(QStringLiteral("Tb_Sandogh"));
        CODE_SANDOGH = code;
        NAME_SANDOGH = name;
        NOTE_SANDOGH = note;
        Btn_OkSandogh = ok;
        Btn_CancelSandogh = cancel;
        code->setObjectName(QStringLiteral("CODE_SANDOGH"));
        name->setObjectName(QStringLiteral("NAME_SANDOGH"));
        note->setObjectName(QStringLiteral("NOTE_SANDOGH"));
        ok->setObjectName(QStringLiteral("Btn_OkSandogh"));
        cancel->setObjectName(QStringLiteral("Btn_CancelSandogh"));
        BYMOJODY_SANDOGH =
            numberBox(page, "BYMOJODY_SANDOGH", false, tavrik::ui::NumberValidator::Kind::Decimal);
        BYMOJODY_SANDOGH->setText(QStringLiteral("0"));
        form->addRow(QStringLiteral("موجودی افتتاحیه :"), BYMOJODY_SANDOGH);
        lay->addWidget(label(page, "Lbl_OpeningNote", T::OpeningBalanceNote));
        // Never empty.
        connect(BYMOJODY_SANDOGH, &QLineEdit::editingFinished, this, [this] {
            if (!BYMOJODY_SANDOGH->currency())
                BYMOJODY_SANDOGH->setText(QStringLiteral("0"));
        });
        onEnter(NAME_SANDOGH, [this] { NOTE_SANDOGH->setFocus(); });
        onEnter(NOTE_SANDOGH, [this] {
            if (BYMOJODY_SANDOGH->isEnabled())
                BYMOJODY_SANDOGH->setFocus();
            else
                Btn_OkSandogh->setFocus();
        });
        onEnter(BYMOJODY_SANDOGH, [this] { Btn_OkSandogh->setFocus(); });
    } else {
        const bool hazineh = pageIndex == Tb_Hazineh;
        page->setObjectName(hazineh ? QStringLiteral("Tb_Hazineh") : QStringLiteral("Tb_Daramad"));
        code->setObjectName(hazineh ? QStringLiteral("CODE_HAZINEH")
                                    : QStringLiteral("CODE_DARAMAD"));
        name->setObjectName(hazineh ? QStringLiteral("NAME_HAZINEH")
                                    : QStringLiteral("NAME_DARAMAD"));
        note->setObjectName(hazineh ? QStringLiteral("NOTE_HAZINEH")
                                    : QStringLiteral("NOTE_DARAMAD"));
        ok->setObjectName(hazineh ? QStringLiteral("Btn_OkHazineh")
                                  : QStringLiteral("Btn_OkDaramad"));
        cancel->setObjectName(hazineh ? QStringLiteral("Btn_CancelHazineh")
                                      : QStringLiteral("Btn_CancelDaramad"));
        (hazineh ? CODE_HAZINEH : CODE_DARAMAD) = code;
        (hazineh ? NAME_HAZINEH : NAME_DARAMAD) = name;
        (hazineh ? NOTE_HAZINEH : NOTE_DARAMAD) = note;
        (hazineh ? Btn_OkHazineh : Btn_OkDaramad) = ok;
        (hazineh ? Btn_CancelHazineh : Btn_CancelDaramad) = cancel;
        onEnter(name, [note] { note->setFocus(); });
        onEnter(note, [ok] { ok->setFocus(); });
    }
    lay->addStretch();
    lay->addLayout(buttonRow(ok, cancel));
    connect(ok, &QPushButton::clicked, this, [this, pageIndex] { ConfirmSandogh(pageIndex); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildUnit()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_Unit"));
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    NAME_UNIT = textBox(page, "NAME_UNIT", 50);
    form->addRow(QStringLiteral("نام واحد :"), NAME_UNIT);
    RzRadioButton1 = new QRadioButton(T::UnitNoDecimals, page);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton1->setChecked(true);
    RzRadioButton2 = new QRadioButton(T::UnitDecimals, page);
    RzRadioButton2->setObjectName(QStringLiteral("RzRadioButton2"));
    form->addRow(RzRadioButton1);
    form->addRow(RzRadioButton2);
    Cx_TaxCode = textBox(page, "Cx_TaxCode", 100);
    Cx_TaxCode->setLayoutDirection(Qt::LeftToRight);
    form->addRow(QStringLiteral("شناسه مالیاتی :"), Cx_TaxCode);
    Btn_OkUnit = button(page, "Btn_OkUnit", T::Confirm + QStringLiteral("  Ctrl+S"));
    Btn_CancelUnit = button(page, "Btn_CancelUnit", T::Cancel + QStringLiteral("  Esc"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkUnit, Btn_CancelUnit));
    onEnter(NAME_UNIT, [this] {
        if (Cx_TaxCode->isEnabled())
            Cx_TaxCode->setFocus();
    });
    onEnter(Cx_TaxCode, [this] { Btn_OkUnit->setFocus(); });
    connect(Btn_OkUnit, &QPushButton::clicked, this, &TFShareForm::ConfirmUnit);
    connect(Btn_CancelUnit, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildGroupS()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_GroupS"));
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    Name_GroupS = textBox(page, "Name_GroupS", 60);
    form->addRow(QStringLiteral("نام گروه :"), Name_GroupS);
    Btn_OkGroupS = button(page, "Btn_OkGroupS", T::Confirm + QStringLiteral("  Ctrl+S"));
    Btn_CancelGroupS = button(page, "Btn_CancelGroupS", T::Cancel + QStringLiteral("  Esc"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkGroupS, Btn_CancelGroupS));
    onEnter(Name_GroupS, [this] { ConfirmGroupS(); });
    connect(Btn_OkGroupS, &QPushButton::clicked, this, &TFShareForm::ConfirmGroupS);
    connect(Btn_CancelGroupS, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildGetSanad()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_GetSanadNumber"));
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    CxNuSanad = numberBox(page, "CxNuSanad", true);
    CxNuSanad->setText(QStringLiteral("0"));
    form->addRow(QStringLiteral("شماره سند :"), CxNuSanad);
    Btn_SelectSanad = button(page, "Btn_SelectSanad", T::BtnSelectSanad);
    form->addRow(Btn_SelectSanad);
    Btn_OkGetSanad = button(page, "Btn_OkGetSanad", T::Confirm + QStringLiteral("  Ctrl+S"));
    Btn_CancelGetSanad = button(page, "Btn_CancelGetSanad", T::Cancel + QStringLiteral("  Esc"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkGetSanad, Btn_CancelGetSanad));
    auto pick = [this] {
        SanadKind = 1;
        CxNuSanad->setText(PickVoucherNumber());
    };
    connect(Btn_SelectSanad, &QPushButton::clicked, this, pick);
    onEnter(CxNuSanad, [this, pick] {
        const qint64 n = SanadNumberOf(CxNuSanad->text());
        if (!NormalizeNumberText(CxNuSanad->text()).trimmed().isEmpty() && n != 0)
            ConfirmGetSanad();
        else
            pick();
    });
    connect(Btn_OkGetSanad, &QPushButton::clicked, this, &TFShareForm::ConfirmGetSanad);
    connect(Btn_CancelGetSanad, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildNewSanad()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_NewSanadNU"));
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    Label28 = label(page, "Label28", QStringLiteral("0"));
    form->addRow(QStringLiteral("آخرین شماره سند :"), Label28);
    CxNewSanadNumber = numberBox(page, "CxNewSanadNumber", false);
    form->addRow(QStringLiteral("شماره سند جدید :"), CxNewSanadNumber);
    cxExtLookupComboBox1 = new QComboBox(page);
    cxExtLookupComboBox1->setObjectName(QStringLiteral("cxExtLookupComboBox1"));
    cxExtLookupComboBox1->setToolTip(QStringLiteral("شماره سند"));
    form->addRow(QStringLiteral("شماره هاي مفقود :"), cxExtLookupComboBox1);
    Btn_OkNewSanad = button(page, "Btn_OkNewSanad", T::Confirm + QStringLiteral("  Ctrl+S"));
    Btn_CancelNewSanad = button(page, "Btn_CancelNewSanad", T::Cancel + QStringLiteral("  Esc"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkNewSanad, Btn_CancelNewSanad));
    connect(CxNewSanadNumber, &QLineEdit::editingFinished, this,
            [this] { spinRangeCheck(CxNewSanadNumber); });
    onEnter(CxNewSanadNumber, [this] { ConfirmNewSanad(); });
    // Choosing a missing number moves on to the confirm button and puts it into the box.
    connect(cxExtLookupComboBox1, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        if (i >= 0) {
            CxNewSanadNumber->setText(cxExtLookupComboBox1->itemText(i));
            Btn_OkNewSanad->setFocus();
        }
    });
    onEnter(cxExtLookupComboBox1, [this] {
        if (cxExtLookupComboBox1->currentIndex() >= 0) {
            CxNewSanadNumber->setText(cxExtLookupComboBox1->currentText());
            Btn_OkNewSanad->setFocus();
        }
    });
    connect(Btn_OkNewSanad, &QPushButton::clicked, this, &TFShareForm::ConfirmNewSanad);
    connect(Btn_CancelNewSanad, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildGhate()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_NewSanadNuForGhate"));
    auto* lay = new QVBoxLayout(page);
    Rz_NewSanad = new QRadioButton(T::RzNewSanad, page);
    Rz_NewSanad->setObjectName(QStringLiteral("Rz_NewSanad"));
    Rz_NewSanad->setChecked(true);
    lay->addWidget(Rz_NewSanad);
    CX_NewSanadForGhate = numberBox(page, "CX_NewSanadForGhate", false);
    lay->addWidget(CX_NewSanadForGhate);
    Rz_GheireGhate = new QRadioButton(T::RzGheireGhate, page);
    Rz_GheireGhate->setObjectName(QStringLiteral("Rz_GheireGhate"));
    lay->addWidget(Rz_GheireGhate);
    auto* row = new QHBoxLayout;
    Btn_SelectSanadGGhate = button(page, "Btn_SelectSanadGGhate", T::BtnSelectSanadF2);
    CXNUGGhate = new QLineEdit(page);
    CXNUGGhate->setObjectName(QStringLiteral("CXNUGGhate"));
    CXNUGGhate->setReadOnly(true);
    CXNUGGhate->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(Btn_SelectSanadGGhate);
    row->addWidget(CXNUGGhate);
    lay->addLayout(row);
    Btn_OkGhate = button(page, "Btn_OkGhate", T::Confirm + QStringLiteral("  Ctrl+S"));
    Btn_CancelGhate = button(page, "Btn_CancelGhate", T::Cancel + QStringLiteral("  Esc"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkGhate, Btn_CancelGhate));
    Btn_SelectSanadGGhate->setEnabled(false);
    connect(Rz_NewSanad, &QRadioButton::toggled, this, &TFShareForm::ghateChoiceChanged);
    auto pick = [this] { CXNUGGhate->setText(PickVoucherNumber()); };
    connect(Btn_SelectSanadGGhate, &QPushButton::clicked, this, pick);
    onEnter(Rz_NewSanad, [this] { CX_NewSanadForGhate->setFocus(); });
    onEnter(Rz_GheireGhate, pick);
    onEnter(Btn_SelectSanadGGhate, pick);
    connect(CX_NewSanadForGhate, &QLineEdit::editingFinished, this,
            [this] { spinRangeCheck(CX_NewSanadForGhate); });
    onEnter(CX_NewSanadForGhate, [this] { ConfirmGhate(); });
    connect(Btn_OkGhate, &QPushButton::clicked, this, &TFShareForm::ConfirmGhate);
    connect(Btn_CancelGhate, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildCheque()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("TB_ChapCheqe"));
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    L_Cheqe = new QComboBox(page);
    L_Cheqe->setObjectName(QStringLiteral("L_Cheqe"));
    form->addRow(QStringLiteral("مدل چاپي دسته چک :"), L_Cheqe);
    CheqeDesc = textBox(page, "CheqeDesc", 254);
    form->addRow(QStringLiteral("توضيـــــحات وجه چک :"), CheqeDesc);
    Btn_PrintCheqe = button(page, "Btn_PrintCheqe", QStringLiteral("چاپ"));
    Btn_CancelCheqe = button(page, "Btn_CancelCheqe", T::Cancel);
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_PrintCheqe, Btn_CancelCheqe));
    connect(Btn_PrintCheqe, &QPushButton::clicked, this, &TFShareForm::PrintCheque);
    connect(Btn_CancelCheqe, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

void TFShareForm::OpenChequeModels(const QString& bankAccCode)
{
    L_Cheqe->clear();
    Query q(m_conn, QStringLiteral("SELECT c.C_Name, b.B_Acc_Code, c.CId FROM Bank b JOIN "
                                   "H_CheqeChap c ON c.B_Code = b.B_Code WHERE b.B_Acc_Code = "
                                   ":Acc ORDER BY c.CId"));
    q.bind(QStringLiteral("Acc"), bankAccCode).exec();
    while (q.next())
        L_Cheqe->addItem(q[u"C_Name"].toString(), QVariant::fromValue(q[u"CId"].toInt64()));
    L_Cheqe->setCurrentIndex(-1);
}

qint64 TFShareForm::chosenChequeModel() const
{
    return L_Cheqe->currentIndex() >= 0 ? L_Cheqe->currentData().toLongLong() : 0;
}

void TFShareForm::PrintCheque()
{
    if (L_Cheqe->currentText().isEmpty()) {
        L_Cheqe->setFocus();
        ShowInfoMessage(QStringLiteral("لطفا مدل چاپ چك را انتخاب كنيد"));
        return;
    }
    closeWith(mrOk);
}

void TFShareForm::ghateChoiceChanged()
{
    const bool fresh = Rz_NewSanad->isChecked();
    CX_NewSanadForGhate->setEnabled(fresh);
    Btn_SelectSanadGGhate->setEnabled(!fresh);
    if (fresh)
        CX_NewSanadForGhate->setFocus();
}

QWidget* TFShareForm::buildLabel()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_ChapBarcode"));
    auto* lay = new QVBoxLayout(page);
    Lb_KalaName = label(page, "Lb_KalaName");
    lay->addWidget(Lb_KalaName);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    auto* modelRow = new QHBoxLayout;
    C_Model = new QComboBox(page);
    C_Model->setObjectName(QStringLiteral("C_Model"));
    S_ITEMS = button(page, "S_ITEMS", QStringLiteral("..."));
    S_ITEMS->setToolTip(T::ModelHint);
    modelRow->addWidget(C_Model, 1);
    modelRow->addWidget(S_ITEMS);
    form->addRow(QStringLiteral("مدل :"), modelRow);
    cx_Num = numberBox(page, "cx_Num", false);
    form->addRow(QStringLiteral("تعداد چاپ :"), cx_Num);
    Rz_Name = new QCheckBox(T::RzName, page);
    Rz_Name->setObjectName(QStringLiteral("Rz_Name"));
    Rz_Name->setChecked(true);
    form->addRow(Rz_Name);
    Rz_Top = new QCheckBox(T::RzTop, page);
    Rz_Top->setObjectName(QStringLiteral("Rz_Top"));
    Cx_Top = textBox(page, "Cx_Top", 100);
    Cx_Top->setEnabled(false);
    form->addRow(Rz_Top, Cx_Top);
    Rz_Desc = new QCheckBox(T::RzDesc, page);
    Rz_Desc->setObjectName(QStringLiteral("Rz_Desc"));
    cx_Desc = textBox(page, "cx_Desc", 100);
    cx_Desc->setEnabled(false);
    form->addRow(Rz_Desc, cx_Desc);
    Btn_PrintLabel = button(page, "Btn_PrintLabel", QStringLiteral("چاپ  Ctrl+P"));
    Btn_CancelLabel = button(page, "Btn_CancelLabel", T::Cancel + QStringLiteral("  Esc"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_PrintLabel, Btn_CancelLabel));

    auto tick = [](QCheckBox* box, QLineEdit* text) {
        QObject::connect(box, &QCheckBox::toggled, text, [text](bool on) {
            text->setEnabled(on);
            if (on)
                text->setFocus();
            else
                text->clear();
        });
    };
    tick(Rz_Top, Cx_Top);
    tick(Rz_Desc, cx_Desc);
    connect(C_Model, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TFShareForm::modelChosen);
    // The count stays within the model's labels per row.
    connect(cx_Num, &QLineEdit::textEdited, this, [this] {
        const auto n = cx_Num->integer();
        if (n && *n > m_labelLimit)
            cx_Num->setText(QString::number(m_labelLimit));
        else if (n && *n < 1)
            cx_Num->setText(QStringLiteral("1"));
    });
    onEnter(Cx_Top, [this] { C_Model->showPopup(); });
    onEnter(cx_Desc, [this] { C_Model->showPopup(); });
    onEnter(C_Model, [this] {
        if (chosenModel() != 0)
            cx_Num->setFocus();
        else
            C_Model->showPopup();
    });
    onEnter(cx_Num, [this] {
        if (!cx_Num->text().trimmed().isEmpty())
            Btn_PrintLabel->setFocus();
    });
    connect(S_ITEMS, &QPushButton::clicked, this, &TFShareForm::openModelEditor);
    connect(Btn_PrintLabel, &QPushButton::clicked, this, &TFShareForm::PrintLabels);
    connect(Btn_CancelLabel, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildProfit()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("TB_SodVaZian"));
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    auto box = [page](const char* name) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setLayoutDirection(Qt::LeftToRight);
        return e;
    };
    F_Profit = box("F_Profit");
    Profit = box("Profit");
    F_Mandeh = box("F_Mandeh");
    last_Tashkhis = box("last_Tashkhis");
    last_Tashkhis->setLayoutDirection(Qt::RightToLeft);
    Lbl_FProfit = label(page, "Lbl_FProfit", QStringLiteral("سود ناخالص:"));
    Lbl_Profit = label(page, "Lbl_Profit", QStringLiteral("سود خالص:"));
    form->addRow(Lbl_FProfit, F_Profit);
    form->addRow(Lbl_Profit, Profit);
    auto* balance = new QHBoxLayout;
    balance->addWidget(F_Mandeh);
    balance->addWidget(last_Tashkhis);
    form->addRow(QStringLiteral("مانده نهايي با احتساب اين فاکتور:"), balance);
    Btn_BackProfit = button(page, "Btn_BackProfit", QStringLiteral("بازگشت"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_BackProfit));
    connect(Btn_BackProfit, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildResid()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_ResidPrintFactor"));
    auto* lay = new QVBoxLayout(page);
    Ch_RChapHeader = new QCheckBox(T::RChapHeader, page);
    Ch_RChapHeader->setObjectName(QStringLiteral("Ch_RChapHeader"));
    Ch_RChapHeader->setChecked(true);
    Ch_RChapRaas = new QCheckBox(T::RChapRaas, page);
    Ch_RChapRaas->setObjectName(QStringLiteral("Ch_RChapRaas"));
    Ch_RChapRaas->setChecked(true);
    lay->addWidget(Ch_RChapHeader);
    lay->addWidget(Ch_RChapRaas);
    Btn_ResidPrint = button(page, "Btn_ResidPrint", QStringLiteral("صدور و چاپ"));
    Btn_CancelResid = button(page, "Btn_CancelResid", T::Cancel);
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_ResidPrint, Btn_CancelResid));
    connect(Btn_ResidPrint, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    connect(Btn_CancelResid, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

QWidget* TFShareForm::buildSanadDesc()
{
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_SanadDesc"));
    auto* lay = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    cxTextEdit5 = textBox(page, "cxTextEdit5", 100);
    CxSanadDesc = new QPlainTextEdit(page);
    CxSanadDesc->setObjectName(QStringLiteral("CxSanadDesc"));
    form->addRow(QStringLiteral("تنظیم کننده سند :"), cxTextEdit5);
    form->addRow(QStringLiteral("توضیحات سند :"), CxSanadDesc);
    Btn_OkSanadDesc = button(page, "Btn_OkSanadDesc", T::Confirm);
    lay->addLayout(buttonRow(Btn_OkSanadDesc));
    onEnter(cxTextEdit5, [this] { CxSanadDesc->setFocus(); });
    connect(Btn_OkSanadDesc, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    return page;
}

QWidget* TFShareForm::buildSearchFactor()
{
    namespace S = SearchFactorTexts;
    auto* page = new QWidget(cxPageControl1);
    page->setObjectName(QStringLiteral("Tb_SearchFactor"));
    auto* lay = new QVBoxLayout(page);
    auto* party = new QHBoxLayout;
    BE_GCode = new QLineEdit(page);
    BE_GCode->setObjectName(QStringLiteral("BE_GCode"));
    BE_GCode->setReadOnly(true);
    BE_GCode->setToolTip(QStringLiteral("F2"));
    BE_GCode->setLayoutDirection(Qt::LeftToRight);
    BE_GCodeButton = button(page, "BE_GCodeButton", QStringLiteral("+"));
    BE_GCodeButton->setToolTip(QStringLiteral("F2"));
    Cx_GName = textBox(page, "Cx_GName", 150);
    Cx_GName->setEnabled(false);
    party->addWidget(label(page, nullptr, S::PartyLabel));
    party->addWidget(BE_GCode);
    party->addWidget(BE_GCodeButton);
    party->addWidget(Cx_GName, 1);
    lay->addLayout(party);
    View1 = new QTableWidget(0, 4, page);
    View1->setObjectName(QStringLiteral("View1"));
    View1->setHorizontalHeaderLabels({S::SumPrice, S::SumTakhfif, S::Date, S::NuFactor});
    View1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View1->setSelectionBehavior(QAbstractItemView::SelectRows);
    View1->setSelectionMode(QAbstractItemView::SingleSelection);
    View1->verticalHeader()->hide();
    View1->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(View1, 1);
    auto* footer = new QHBoxLayout;
    Lbl_SumPrice = label(page, "Lbl_SumPrice");
    Lbl_SumTakhfif = label(page, "Lbl_SumTakhfif");
    footer->addWidget(Lbl_SumPrice);
    footer->addWidget(Lbl_SumTakhfif);
    footer->addStretch();
    lay->addLayout(footer);
    Btn_OkSearchFactor = button(page, "Btn_OkSearchFactor", T::Confirm);
    Btn_CancelSearchFactor = button(page, "Btn_CancelSearchFactor", T::Cancel);
    lay->addLayout(buttonRow(Btn_OkSearchFactor, Btn_CancelSearchFactor));
    connect(BE_GCodeButton, &QPushButton::clicked, this, &TFShareForm::SelectPerson);
    onEnter(View1, [this] { closeWith(mrOk); });
    connect(View1, &QTableWidget::cellDoubleClicked, this, [this] { closeWith(mrOk); });
    connect(Btn_OkSearchFactor, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    connect(Btn_CancelSearchFactor, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    return page;
}

void TFShareForm::SelectPerson()
{
    // Sales are made to debtors, purchases from creditors; a return goes back to the party
    // of the invoice it returns.
    QString demand;
    switch (PFKind) {
    case ParentFormKind::FFo:
    case ParentFormKind::FBFo:
        demand = Opt.Acc_Bedeh;
        break;
    case ParentFormKind::FKh:
    case ParentFormKind::FBKh:
        demand = Opt.Acc_Bestan;
        break;
    }
    const std::optional<TSelectedTH> picked =
        PersonPicker ? PersonPicker(this, m_conn, demand) : std::nullopt;
    if (!picked) {
        BE_GCode->clear();
        Cx_GName->clear();
    } else if (picked->TH_SelectedKind >= 1 && picked->TH_SelectedKind <= 4) {
        BE_GCode->setText(picked->TH_Dem_AccCode);
        Cx_GName->setText(picked->TH_Name);
        RefreshInvoiceSearch();
    } else {
        ShowInfoMessage(SearchFactorTexts::NoPersons);
        BE_GCode->clear();
        Cx_GName->clear();
    }
    View1->setFocus();
}

void TFShareForm::RefreshInvoiceSearch()
{
    using namespace database;
    int kind = RF_Sale;
    switch (PFKind) {
    case ParentFormKind::FFo:
        kind = RF_Sale;
        break;
    case ParentFormKind::FKh:
        kind = RF_Purchase;
        break;
    case ParentFormKind::FBKh:
        kind = RF_PurchaseReturn;
        break;
    case ParentFormKind::FBFo:
        kind = RF_SalesReturn;
        break;
    }
    QList<RepFactorRow> rows = usp_RepFactor(m_conn, kind, {}, {}, BE_GCode->text());
    if (PFKind == ParentFormKind::FFo)
        rows.removeIf([](const RepFactorRow& r) { return r.kind != RepFactorKindText::Wholesale; });
    m_invoices = rows;

    View1->setUpdatesEnabled(false);
    View1->setRowCount(0);
    // Shown by number, highest first; the current row is the last invoice of the list.
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rows[a].NuFactor > rows[b].NuFactor; });
    Currency sumPrice, sumTakhfif;
    View1->setRowCount(int(rows.size()));
    int current = -1;
    for (int r = 0; r < order.size(); ++r) {
        const RepFactorRow& row = rows[order[r]];
        View1->setItem(r, 0, cell(MoneyText(row.SumPrice)));
        View1->setItem(r, 1, cell(MoneyText(row.SumTakhfif)));
        View1->setItem(r, 2, cell(row.ShDate));
        View1->setItem(r, 3, cell(QString::number(row.NuFactor), row.NuFactor));
        sumPrice += row.SumPrice;
        sumTakhfif += row.SumTakhfif;
        if (order[r] == rows.size() - 1)
            current = r;
    }
    Lbl_SumPrice->setText(MoneyTextRial(sumPrice));
    Lbl_SumTakhfif->setText(MoneyTextRial(sumTakhfif));
    if (current >= 0)
        View1->setCurrentCell(current, 3);
    View1->setUpdatesEnabled(true);
}

std::optional<qint64> TFShareForm::currentInvoice() const
{
    const int r = View1->currentRow();
    if (r < 0 || r >= View1->rowCount() || !View1->item(r, 3))
        return std::nullopt;
    return View1->item(r, 3)->data(Qt::UserRole).toLongLong();
}

std::optional<qint64> TFShareForm::SearchInvoiceOfPerson(QWidget* owner, ParentFormKind kind,
                                                         db::Connection* connection)
{
    TFShareForm f(owner, connection);
    FShareForm = &f;
    f.setActivePage(Tb_SearchFactor);
    f.setWindowTitle(SearchFactorTexts::Caption);
    f.PFKind = kind;
    const int result = f.exec();
    FShareForm = nullptr;
    if (result != mrOk)
        return std::nullopt;
    return f.currentInvoice();
}

void TFShareForm::setActivePage(int page)
{
    if (page >= 0 && page < PageCount)
        cxPageControl1->setCurrentIndex(page);
}

int TFShareForm::activePage() const
{
    return cxPageControl1->currentIndex();
}

void TFShareForm::onEnter(QWidget* w, std::function<void()> action)
{
    m_enter.insert(w, std::move(action));
}

void TFShareForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_prepared)
        return;
    m_prepared = true;
    // Every key of the dialog's boxes comes here first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    qCInfo(lcShareForm).noquote() << "page" << activePage() << windowTitle();
    prepareActivePage();
}

void TFShareForm::prepareActivePage()
{
    cxExtLookupComboBox1->clear();
    switch (activePage()) {
    case Tb_Sandogh:
        // A cash box made in a later year starts with nothing: its balance came over with the
        // year's opening.
        if (!ThisYearIsFirst)
            BYMOJODY_SANDOGH->setEnabled(false);
        NAME_SANDOGH->setFocus();
        break;
    case Tb_Hazineh:
        NAME_HAZINEH->setFocus();
        break;
    case Tb_Daramad:
        NAME_DARAMAD->setFocus();
        break;
    case Tb_Unit:
        NAME_UNIT->setFocus();
        break;
    case Tb_GroupS:
        Name_GroupS->setFocus();
        break;
    case TB_ChapCheqe:
        L_Cheqe->setFocus();
        break;
    case Tb_GetSanadNumber:
        CxNuSanad->setFocus();
        break;
    case Tb_NewSanadNU: {
        const int last = HighestSanadNumber(m_conn, false);
        Label28->setText(QString::number(last));
        CxNewSanadNumber->setText(QString::number(qint64(last) + 1));
        const QList<int> missing = database::FindMissSanad(m_conn, false);
        for (int n : missing)
            cxExtLookupComboBox1->addItem(QString::number(n));
        cxExtLookupComboBox1->setCurrentIndex(-1);
        CxNewSanadNumber->setFocus();
        break;
    }
    case Tb_NewSanadNuForGhate:
        CX_NewSanadForGhate->setText(
            QString::number(qint64(HighestSanadNumber(m_conn, SanadKind != 1)) + 1));
        CX_NewSanadForGhate->setFocus();
        break;
    case Tb_ChapBarcode: {
        const TLabelDescriptions d = ReadLabelDescriptions(m_conn, CoId);
        Rz_Top->setChecked(d.topVisible);
        Cx_Top->setEnabled(d.topVisible);
        Cx_Top->setText(d.topText);
        Rz_Desc->setChecked(d.bottomVisible);
        cx_Desc->setEnabled(d.bottomVisible);
        cx_Desc->setText(d.bottomText);
        if (chosenModel() != 0) {
            cx_Num->setFocus();
        } else {
            C_Model->setFocus();
            C_Model->showPopup();
        }
        break;
    }
    case Tb_SanadDesc:
        cxTextEdit5->setFocus();
        break;
    case Tb_SearchFactor:
        BE_GCode->setFocus();
        break;
    default:
        break;
    }
}

QString TFShareForm::mainText() const
{
    switch (activePage()) {
    case Tb_Sandogh:
        return NAME_SANDOGH->text();
    case Tb_Hazineh:
        return NAME_HAZINEH->text();
    case Tb_Daramad:
        return NAME_DARAMAD->text();
    case Tb_Unit:
        return NAME_UNIT->text();
    case Tb_GroupS:
        return Name_GroupS->text();
    default:
        return QString();
    }
}

void TFShareForm::closeWith(int result)
{
    if (result == mrAbort && !mainText().isEmpty() &&
        ShowQuestionMessage(T::UnsavedQuestion, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    qCInfo(lcShareForm).noquote() << "closed" << result;
    done(result);
}

void TFShareForm::reject()
{
    closeWith(mrCancel);
}

void TFShareForm::keyPressEvent(QKeyEvent* e)
{
    if (handleKey(e))
        return;
    QDialog::keyPressEvent(e);
}

bool TFShareForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (handleKey(k))
        return true;
    if (isEnter(k) && k->modifiers() == Qt::NoModifier) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto it = m_enter.constFind(w);
        if (it != m_enter.constEnd()) {
            (*it)();
            return true;
        }
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TFShareForm::handleKey(QKeyEvent* k)
{
    const int page = activePage();
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (k->key() == Qt::Key_Escape) {
        closeWith(mrAbort);
        return true;
    }
    if (ctrl && k->key() == Qt::Key_S) {
        switch (page) {
        case Tb_Sandogh:
        case Tb_Hazineh:
        case Tb_Daramad:
            ConfirmSandogh(page);
            break;
        case Tb_Unit:
            ConfirmUnit();
            break;
        case Tb_GroupS:
            ConfirmGroupS();
            break;
        case Tb_GetSanadNumber:
            ConfirmGetSanad();
            break;
        case Tb_NewSanadNU:
            ConfirmNewSanad();
            break;
        case Tb_NewSanadNuForGhate:
            ConfirmGhate();
            break;
        default:
            break; // the pages without a confirm of their own
        }
        return true;
    }
    if (ctrl && k->key() == Qt::Key_P) {
        if (page == Tb_ChapBarcode)
            PrintLabels();
        else if (page == TB_ChapCheqe)
            PrintCheque();
        return true;
    }
    if (ctrl && k->key() == Qt::Key_F3) {
        if (page == Tb_GetSanadNumber)
            Btn_SelectSanad->click();
        return true;
    }
    if (!ctrl && k->key() == Qt::Key_F2 && page == Tb_NewSanadNuForGhate &&
        Rz_GheireGhate->isChecked()) {
        CXNUGGhate->setText(PickVoucherNumber());
        return true;
    }
    if (page == Tb_SearchFactor && focusWidget() == BE_GCode &&
        ((!ctrl && k->key() == Qt::Key_F2) ||
         (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)))) {
        SelectPerson();
        return true;
    }
    if (page == Tb_Sandogh && k->key() == Qt::Key_Plus && focusWidget() == BYMOJODY_SANDOGH) {
        const auto v = BYMOJODY_SANDOGH->currency();
        const Currency c = v ? *v : Currency();
        BYMOJODY_SANDOGH->setText((c * 1000).toString());
        return true;
    }
    return false;
}

void TFShareForm::refuse(const QString& message, QWidget* focus)
{
    ShowInfoMessage(message);
    if (focus)
        focus->setFocus();
}

void TFShareForm::ConfirmSandogh(int page)
{
    QLineEdit* name = page == Tb_Sandogh   ? NAME_SANDOGH
                      : page == Tb_Hazineh ? NAME_HAZINEH
                                           : NAME_DARAMAD;
    const QString& msg = page == Tb_Sandogh   ? T::NoSandoghName
                         : page == Tb_Hazineh ? T::NoHazinehName
                                              : T::NoDaramadName;
    if (name->text().trimmed().isEmpty()) {
        refuse(msg, name);
        return;
    }
    if (NextYearCreated) {
        ShowInfoMessage(T::NextYearExists);
        closeWith(mrCancel);
        return;
    }
    closeWith(mrOk);
}

void TFShareForm::ConfirmUnit()
{
    if (NAME_UNIT->text().trimmed().isEmpty()) {
        refuse(T::NoUnitName, NAME_UNIT);
        return;
    }
    closeWith(mrOk);
}

void TFShareForm::ConfirmGroupS()
{
    if (Name_GroupS->text().trimmed().isEmpty()) {
        refuse(T::NoGroupSName, Name_GroupS);
        return;
    }
    closeWith(mrOk);
}

bool TFShareForm::checkSanadBox(QLineEdit* box, qint64 lowerBound, bool absoluteText)
{
    if (const auto refusal = CheckSanadNumberText(box->text(), lowerBound, absoluteText)) {
        refuse(*refusal, box);
        return false;
    }
    return true;
}

void TFShareForm::spinRangeCheck(QLineEdit* box)
{
    const QString t = NormalizeNumberText(box->text()).trimmed();
    if (t.isEmpty())
        return;
    const auto n = ParseIntegerText(t);
    if (!n || *n < 1 || *n > kSanadUpperBound) {
        ShowInfoMessage(T::SpinRange);
        box->setText(QStringLiteral("1"));
    }
}

void TFShareForm::ConfirmGetSanad()
{
    if (!checkSanadBox(CxNuSanad, MaySelectSanadMinusOne ? -1 : 1, true))
        return;
    const qint64 n = SanadNumberOf(CxNuSanad->text());
    const std::optional<bool> final = SanadIsFinal(m_conn, n);
    if (final && *final) {
        refuse(T::SanadFinal, CxNuSanad);
        return;
    }
    if (!final) {
        refuse(T::SanadMissing, CxNuSanad);
        return;
    }
    if (ShowQuestionMessage(T::SanadSure, mtConfirmation, mbYes | mbNo) == mrYes)
        closeWith(mrOk);
    else
        CxNuSanad->setFocus();
}

void TFShareForm::ConfirmNewSanad()
{
    if (!checkSanadBox(CxNewSanadNumber, 1, false))
        return;
    if (ShowQuestionMessage(T::NewSanadSure, mtConfirmation, mbYes | mbNo) == mrYes)
        closeWith(mrOk);
}

void TFShareForm::ConfirmGhate()
{
    const bool fresh = Rz_NewSanad->isChecked();
    if (fresh && NormalizeNumberText(CX_NewSanadForGhate->text()).trimmed().isEmpty()) {
        refuse(T::SanadEmpty, CX_NewSanadForGhate);
        return;
    }
    if (!NormalizeNumberText(CX_NewSanadForGhate->text()).trimmed().isEmpty() &&
        !checkSanadBox(CX_NewSanadForGhate, 1, false))
        return;
    if (!fresh && CXNUGGhate->text().trimmed().isEmpty()) {
        ShowInfoMessage(T::PickSanad);
        CXNUGGhate->setText(PickVoucherNumber());
        return;
    }
    if (ShowQuestionMessage(T::OperationSure, mtConfirmation, mbYes | mbNo) == mrYes)
        closeWith(mrOk);
}

QString TFShareForm::PickVoucherNumber()
{
    return VoucherPicker ? VoucherPicker(this, m_conn, SanadKind) : QString();
}

// ---- labels ----

void TFShareForm::OpenModelBarcode()
{
    const qint64 current = chosenModel();
    const QSignalBlocker block(C_Model);
    C_Model->clear();
    for (const TLabelModel& m : ReadLabelModels(m_conn))
        C_Model->addItem(m.L_Name + QStringLiteral("  (") + QString::number(m.Row_Id) +
                             QStringLiteral(")"),
                         QVariant::fromValue(m.Row_Id));
    int at = current ? C_Model->findData(QVariant::fromValue(current)) : -1;
    if (at < 0 && C_Model->count() > 0)
        at = 0;
    C_Model->setCurrentIndex(at);
    modelChosen();
}

qint64 TFShareForm::chosenModel() const
{
    return C_Model->currentIndex() >= 0 ? C_Model->currentData().toLongLong() : 0;
}

void TFShareForm::modelChosen()
{
    const qint64 id = chosenModel();
    if (id == 0)
        return;
    if (const auto m = ReadLabelModel(m_conn, id)) {
        m_labelLimit = std::clamp<int>(int(WholeValue(m->L_ColumnNo)), 1, 100);
        cx_Num->setText(QString::number(m_labelLimit));
    }
}

void TFShareForm::openModelEditor()
{
    const qint64 id = chosenModel();
    if (id == 0 || !LabelModelEditor)
        return;
    if (LabelModelEditor(this, m_conn, id))
        OpenModelBarcode();
}

void TFShareForm::PrintLabels()
{
    // CheckLabelPrintInput
    if (Rz_Top->isChecked() && Cx_Top->text().trimmed().isEmpty()) {
        refuse(T::NoTopDesc, Cx_Top);
        return;
    }
    if (Rz_Desc->isChecked() && cx_Desc->text().trimmed().isEmpty()) {
        refuse(T::NoBottomDesc, cx_Desc);
        return;
    }
    if (chosenModel() == 0) {
        refuse(T::NoLabelModel, C_Model);
        return;
    }
    const auto count = cx_Num->integer();
    if (!count || cx_Num->text().trimmed().isEmpty()) {
        refuse(T::NoLabelCount, cx_Num);
        return;
    }
    SaveLabelDescriptions(
        m_conn, CoId, {Rz_Top->isChecked(), Cx_Top->text(), Rz_Desc->isChecked(), cx_Desc->text()});
    LabelReportRequest r;
    r.model = chosenModel();
    r.name = Rz_Name->isChecked();
    r.top = Rz_Top->isChecked();
    r.topText = Cx_Top->text();
    r.bottom = Rz_Desc->isChecked();
    r.bottomText = cx_Desc->text();
    r.queueKey = LabelQueueKey();
    const int labels = int(std::clamp<qint64>(*count, 1, 100));
    // The queue is refilled once the template is loaded, just before the report reads it.
    auto queue = [this, &r, labels] { PrintKalaLabels(m_conn, r.queueKey, KalaRow, labels); };
    if (LabelReport)
        LabelReport(this, r, queue);
    else
        queue();
}

} // namespace tavrik::app
