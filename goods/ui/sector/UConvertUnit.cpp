/*
 * Converts a quantity of one goods, taken from one warehouse, into lines of other goods. The
 * choices depend on each other: ChooseMaster loads the units, unitChanged loads the source
 * warehouses and destination goods of the chosen unit, and AddLine asks TFConverOption for the
 * rest of a line and puts it into m_lines. ConvertClick gathers the boxes with form(), has them
 * checked and runs the conversion. m_units, m_sources and m_destinations are matched to Cx_Unit,
 * Cx_Anbar and TreeSector by row number, so a list and its widget must be filled and cleared
 * together.
 */
#include "goods/ui/sector/UConvertUnit.h"

#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/SolarCalendar.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/sector/UConverOption.h"
#include "platform/db/DbError.h"

#include <QBrush>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The category starts at warning level, so the qCInfo lines below are printed only when logging
// rules enable them.
Q_LOGGING_CATEGORY(lcConvert, "tavrik.goods.convert", QtWarningMsg)

namespace tavrik::goods::ui {

using namespace sector;

namespace {

// A line whose goods is not yet in its warehouse is painted in its own colour.
class LinePainter : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The colour is worked out on each call from the line's own flag, so it needs no upkeep when
    // lines change. Other roles pass through untouched.
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role == Qt::BackgroundRole &&
            QIdentityProxyModel::data(i, ConversionLines::NotInWarehouseRole).toBool())
            return QBrush(QColor(255, 236, 179));
        return QIdentityProxyModel::data(i, role);
    }
};

} // namespace

TFConvertUnit::TFConvertUnit(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FConvertUnit"));
    setWindowTitle(QStringLiteral("تبديل کالا"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    m_lines = new ConversionLines(this);

    Cx_Date = new QLineEdit(this);
    Cx_Date->setObjectName(QStringLiteral("Cx_Date"));
    // The slashes belong to the mask, so text() already contains them and form() can hand it to
    // SolarTextToDateTime as it is.
    Cx_Date->setInputMask(QStringLiteral("9999/99/00;_"));
    Cx_Date->setLayoutDirection(Qt::LeftToRight);
    Cx_Date->setText(DateTimeToSolarText(Clock::today()));
    Cx_Number = tavrik::ui::MakeNumberBox(this, "Cx_Number");
    Cx_Master = new QComboBox(this);
    Cx_Master->setObjectName(QStringLiteral("Cx_Master"));
    BtnMaster = tavrik::ui::MakeButton(this, "BtnMaster", QStringLiteral("+"), {}, {},
                                       tavrik::ui::ButtonKeys::NoFocus);
    PnlMaster = new QWidget(this);
    PnlMaster->setObjectName(QStringLiteral("PnlMaster"));
    EdMasterSearch = tavrik::ui::MakeTextBox(PnlMaster, "EdMasterSearch", 100);
    EdMasterCode = new QLineEdit(PnlMaster);
    EdMasterCode->setObjectName(QStringLiteral("EdMasterCode"));
    EdMasterCode->setLayoutDirection(Qt::LeftToRight);
    LstMaster = new QListWidget(PnlMaster);
    LstMaster->setObjectName(QStringLiteral("LstMaster"));
    {
        auto* select =
            tavrik::ui::MakeButton(PnlMaster, "BtnMasterSelect", QStringLiteral("انتخاب"), {}, {},
                                   tavrik::ui::ButtonKeys::NoFocus);
        auto* back = tavrik::ui::MakeButton(PnlMaster, "BtnMasterBack", QStringLiteral("بازگشت"),
                                            {}, {}, tavrik::ui::ButtonKeys::NoFocus);
        auto* filter =
            tavrik::ui::MakeButton(PnlMaster, "BtnMasterFilter", QStringLiteral("فيلتر گذاري = F6"),
                                   {}, {}, tavrik::ui::ButtonKeys::NoFocus);
        auto* unfilter = tavrik::ui::MakeButton(PnlMaster, "BtnMasterUnfilter",
                                                QStringLiteral("حذف فيلتر = Delete"), {}, {},
                                                tavrik::ui::ButtonKeys::NoFocus);
        auto* boxes = new QHBoxLayout;
        boxes->addWidget(EdMasterSearch, 2);
        boxes->addWidget(EdMasterCode, 1);
        boxes->addWidget(filter);
        boxes->addWidget(unfilter);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(select);
        buttons->addWidget(back);
        auto* v = new QVBoxLayout(PnlMaster);
        v->setContentsMargins(0, 0, 0, 0);
        v->addLayout(boxes);
        v->addWidget(LstMaster, 1);
        v->addLayout(buttons);
        connect(select, &QPushButton::clicked, this, &TFConvertUnit::TakePanelMaster);
        connect(back, &QPushButton::clicked, this, [this] {
            PnlMaster->hide();
            Cx_Master->setFocus();
        });
        connect(filter, &QPushButton::clicked, this, [this] { filterMasters(true); });
        connect(unfilter, &QPushButton::clicked, this, [this] { filterMasters(false); });
        // Moves to the first visible row whose name or code begins with the typed text, in any
        // letter case; without a match the current row stays. An emptied box matches every row, so
        // the first visible one is taken. Both boxes use textEdited, which ignores changes made by
        // code, so the clear() calls in OpenMasterPanel do not move the row.
        const auto seek = [this](const QString& text, bool byCode) {
            for (int r = 0; r < LstMaster->count(); ++r) {
                QListWidgetItem* it = LstMaster->item(r);
                const QString shown = byCode ? it->data(Qt::UserRole).toString() : it->text();
                if (!it->isHidden() && shown.startsWith(text.trimmed(), Qt::CaseInsensitive)) {
                    LstMaster->setCurrentItem(it);
                    return;
                }
            }
        };
        connect(EdMasterSearch, &QLineEdit::textEdited, this,
                [seek](const QString& t) { seek(t, false); });
        connect(EdMasterCode, &QLineEdit::textEdited, this,
                [seek](const QString& t) { seek(t, true); });
        connect(LstMaster, &QListWidget::itemDoubleClicked, this, [this] { TakePanelMaster(); });
        for (QWidget* w : std::initializer_list<QWidget*>{EdMasterSearch, EdMasterCode, LstMaster})
            w->installEventFilter(this);
        PnlMaster->hide();
    }
    connect(BtnMaster, &QPushButton::clicked, this, &TFConvertUnit::OpenMasterPanel);
    Cx_Unit = new QComboBox(this);
    Cx_Unit->setObjectName(QStringLiteral("Cx_Unit"));
    Cx_Anbar = new QComboBox(this);
    Cx_Anbar->setObjectName(QStringLiteral("Cx_Anbar"));
    Cx_Qty = tavrik::ui::MakeMoneyBox(this, "Cx_Qty");
    Cx_QtyFine = tavrik::ui::MakeShownBox(this, "Cx_QtyFine");
    Cx_Note = tavrik::ui::MakeTextBox(this, "Cx_Note", 250);
    cxDesc = new QPlainTextEdit(this);
    cxDesc->setObjectName(QStringLiteral("cxDesc"));
    // Without this Tab would type a tab character into the text and the keyboard could not leave
    // the box with it.
    cxDesc->setTabChangesFocus(true);
    cxDesc->setMaximumHeight(52);
    TreeSector = new QTreeWidget(this);
    TreeSector->setObjectName(QStringLiteral("TreeSector"));
    TreeSector->setRootIsDecorated(false);
    TreeSector->setHeaderLabels({QStringLiteral("نام کالا"), QStringLiteral("موجودي"),
                                 QStringLiteral("نرخ"), QStringLiteral("قيمت خريد")});
    // The spare width goes to the name in column 0; a stretched last section would compete with
    // it.
    TreeSector->header()->setStretchLastSection(false);
    TreeSector->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeSector->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    GrdLines = new QTableView(this);
    GrdLines->setObjectName(QStringLiteral("GrdLines"));
    GrdLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid sees the lines through the painter, while the rest of the class works on m_lines
    // directly. An identity proxy keeps the row numbers, so a grid row is also the row in m_lines.
    auto* painter = new LinePainter(this);
    painter->setSourceModel(m_lines);
    GrdLines->setModel(painter);
    GrdLines->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GrdLines->horizontalHeader()->setSectionResizeMode(ConversionLines::ColGoods,
                                                       QHeaderView::Stretch);
    LbSumFine = new QLabel(QStringLiteral("0"), this);
    LbSumFine->setObjectName(QStringLiteral("LbSumFine"));
    LbSumQty = new QLabel(QStringLiteral("0"), this);
    LbSumQty->setObjectName(QStringLiteral("LbSumQty"));
    LbValue = new QLabel(QStringLiteral("0"), this);
    LbValue->setObjectName(QStringLiteral("LbValue"));
    // Both take the focus and Enter: Tab reaches them from the lists beside them. "+" on a
    // destination goods adds it, Delete or "-" on a line removes it.
    BtnAdd = tavrik::ui::MakeButton(this, "BtnAdd", QStringLiteral("<"), {},
                                    QStringLiteral("ثبت کالا در انبار +"),
                                    tavrik::ui::ButtonKeys::EnterPresses);
    BtnRemove = tavrik::ui::MakeButton(this, "BtnRemove", QStringLiteral(">"), {},
                                       QStringLiteral("کسر کالا ار انبار -"),
                                       tavrik::ui::ButtonKeys::EnterPresses);
    BtnConvert = tavrik::ui::MakeButton(this, "BtnConvert", QStringLiteral("تبديل     Ctrl+S"), {},
                                        {}, tavrik::ui::ButtonKeys::NoFocus);
    BtnBack = tavrik::ui::MakeButton(this, "BtnBack", QStringLiteral("بازگشت     Esc"), {}, {},
                                     tavrik::ui::ButtonKeys::NoFocus);

    auto* head = new QGridLayout;
    int row = 0;
    // Puts a label in column col and its widget in the next one, so 0 and 2 are the two label
    // columns. row is captured by reference: each ++row below moves the following calls down.
    const auto field = [&](const char* label, QWidget* w, int col) {
        head->addWidget(new QLabel(QString::fromUtf8(label), this), row, col);
        head->addWidget(w, row, col + 1);
    };
    field("تاريخ تبديل :", Cx_Date, 0);
    field("شماره تبديل :", Cx_Number, 2);
    ++row;
    {
        // The box and its "+" button share one grid cell, hence the wrapper widget without
        // margins.
        auto* masterBox = new QWidget(this);
        auto* h = new QHBoxLayout(masterBox);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(Cx_Master, 1);
        h->addWidget(BtnMaster);
        field("کالاي عمـــــده :", masterBox, 0);
    }
    field("انتخاب واحدي كه بايد تبديل شود", Cx_Unit, 2);
    ++row;
    field("برداشت از انبار :", Cx_Anbar, 0);
    field("تعداد :", Cx_Qty, 2);
    ++row;
    field("تعداد به آخرين واحد :", Cx_QtyFine, 0);
    field("شــــــرح :", Cx_Note, 2);
    ++row;
    field("توضيح :", cxDesc, 0);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(BtnAdd);
    middle->addWidget(BtnRemove);
    middle->addStretch(1);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("ليست کالاها"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("تبديل مي شود به :"), this), 0, 2);
    lists->addWidget(TreeSector, 1, 0);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(GrdLines, 1, 2);
    lists->setColumnStretch(0, 2);
    lists->setColumnStretch(2, 3);
    auto* totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("جمع تعداد :"), this));
    totals->addWidget(LbSumFine);
    totals->addWidget(LbSumQty);
    totals->addStretch(1);
    totals->addWidget(new QLabel(QStringLiteral("ارزش كالاي بدست آمده :"), this));
    totals->addWidget(LbValue);
    totals->addWidget(new QLabel(QStringLiteral("ريال"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnConvert);
    buttons->addWidget(BtnBack);
    auto* main = new QVBoxLayout(this);
    main->addLayout(head);
    // While hidden the panel takes no room in the layout; shown, it shares the height with the
    // lists below it.
    main->addWidget(PnlMaster, 1);
    main->addLayout(lists, 1);
    main->addLayout(totals);
    main->addLayout(buttons);
    resize(960, 660);

    connect(BtnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnAdd, &QPushButton::clicked, this, &TFConvertUnit::AddLine);
    connect(BtnRemove, &QPushButton::clicked, this, &TFConvertUnit::RemoveLine);
    connect(BtnConvert, &QPushButton::clicked, this, &TFConvertUnit::ConvertClick);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TFConvertUnit::ConvertClick);
    connect(TreeSector, &QTreeWidget::itemDoubleClicked, this, [this] { AddLine(); });
    connect(GrdLines, &QTableView::doubleClicked, this, [this] { RemoveLine(); });
    // activated comes only from the user, so the setCurrentIndex calls in ChooseMaster and
    // Clear_Form do not start another choice.
    connect(Cx_Master, &QComboBox::activated, this,
            [this] { ChooseMaster(Cx_Master->currentData().toString()); });
    // Unlike activated, this signal also comes from changes made by code. Whoever clears or
    // refills Cx_Unit has to block it, as ChooseMaster and Clear_Form do.
    connect(Cx_Unit, &QComboBox::currentIndexChanged, this, [this] { unitChanged(); });
    // Enter in this box is used up by eventFilter, so the signal comes from the box losing the
    // focus, which that Enter brings about.
    connect(Cx_Qty, &QLineEdit::editingFinished, this, [this] { quantityLeft(); });
    for (QWidget* w :
         std::initializer_list<QWidget*>{Cx_Date, Cx_Number, Cx_Master, Cx_Unit, Cx_Anbar, Cx_Qty,
                                         Cx_Note, TreeSector, GrdLines})
        w->installEventFilter(this);
    // Tab goes from the destination goods to the add button, the remove button and the lines.
    setTabOrder(TreeSector, BtnAdd);
    setTabOrder(BtnAdd, BtnRemove);
    setTabOrder(BtnRemove, GrdLines);
    app::ApplyDefaultGridStyle(this);
}

void TFConvertUnit::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    // Set before loading, so a load that fails is reported once and not repeated at the next show.
    m_shown = true;
    try {
        Cx_Number->setText(QString::number(NextConversionNumber(m_conn)));
        Cx_Master->clear();
        for (const ConversionMaster& m : ConversionMasters(m_conn))
            Cx_Master->addItem(m.K_Name1, m.MasterCode);
        // A combo box selects its first row when items are added to an empty one; no master may
        // look chosen yet.
        Cx_Master->setCurrentIndex(-1);
        // An opener may set MasterCode before the dialog is shown. Clear_Form empties it, so it is
        // saved first; a code that is not among the masters is ignored and the user chooses.
        const QString preset = MasterCode;
        Clear_Form();
        if (!preset.isEmpty() && Cx_Master->findData(preset) >= 0) {
            ChooseMaster(preset);
        } else {
            Cx_Master->setFocus();
        }
    } catch (const db::DbError& err) {
        app::ReportUnhandledException(err);
    }
    qCInfo(lcConvert).noquote() << "conversion opened" << MasterCode << "number"
                                << Cx_Number->text() << "masters" << Cx_Master->count();
}

// Copies the rows of Cx_Master, so no query is needed, and keeps each code in UserRole for
// TakePanelMaster. The items are made anew, so a filter from an earlier opening is gone.
void TFConvertUnit::OpenMasterPanel()
{
    LstMaster->clear();
    for (int i = 0; i < Cx_Master->count(); ++i) {
        auto* it = new QListWidgetItem(Cx_Master->itemText(i), LstMaster);
        it->setData(Qt::UserRole, Cx_Master->itemData(i));
    }
    if (LstMaster->count() > 0)
        LstMaster->setCurrentRow(0);
    EdMasterSearch->clear();
    EdMasterCode->clear();
    PnlMaster->show();
    EdMasterSearch->setFocus();
}

// Filtering looks for the text anywhere in the name, while typing in the box only seeks names that
// begin with it: "ab" keeps "Cab" visible here, though seek passes over it. Rows are hidden, not
// removed, so lifting the filter just shows them again.
void TFConvertUnit::filterMasters(bool on)
{
    const QString t = EdMasterSearch->text().trimmed();
    for (int r = 0; r < LstMaster->count(); ++r)
        LstMaster->item(r)->setHidden(on &&
                                      !LstMaster->item(r)->text().contains(t, Qt::CaseInsensitive));
    if (!on)
        EdMasterSearch->clear();
}

void TFConvertUnit::TakePanelMaster()
{
    QListWidgetItem* it = LstMaster->currentItem();
    // A filter can hide the current row without moving away from it, so a hidden row has to be
    // refused as if nothing were chosen.
    if (LstMaster->count() == 0 || !it || it->isHidden()) {
        ShowInfoMessage(ConversionText::NoMasters);
        return;
    }
    const QString code = it->data(Qt::UserRole).toString();
    PnlMaster->hide();
    ChooseMaster(code);
}

// Starts over for a master: lines, quantity and notes of the previous choice are dropped, even
// when the same master is chosen again. The code must not be a reference to MasterCode itself,
// because Clear_Form empties that before it is read here; showEvent therefore passes its own copy.
void TFConvertUnit::ChooseMaster(const QString& code)
{
    if (Cx_Master->count() == 0) {
        ShowInfoMessage(ConversionText::NoMasters);
        return;
    }
    Clear_Form();
    MasterCode = code;
    Cx_Master->setCurrentIndex(Cx_Master->findData(code));
    // The qualifier is needed because the member of the same name hides the function.
    NumOfSector = sector::NumOfSector(m_conn, code);
    m_units = ConversionUnits(m_conn, code);
    {
        // Adding the first unit makes it current, which would run unitChanged and its queries for
        // a unit nobody chose. The block also covers the step back to no choice.
        const QSignalBlocker block(Cx_Unit);
        Cx_Unit->clear();
        for (const ConversionGoods& g : m_units)
            Cx_Unit->addItem(
                QStringLiteral("%1 (%2) %3").arg(g.K_Name1, g.UnitName, g.rate.toString()),
                g.K_Code);
        Cx_Unit->setCurrentIndex(-1);
    }
    // Clear_Form disabled these; they must be enabled before setFocus, as a disabled box cannot
    // take the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{Cx_Unit, Cx_Anbar, Cx_Qty})
        w->setEnabled(true);
    Cx_Unit->setFocus();
    qCInfo(lcConvert).noquote() << "master" << code << "sectors" << NumOfSector.toString()
                                << "units" << m_units.size();
}

// The pointer goes into m_units and holds only until that list is refilled or cleared. It is null
// while no unit is chosen, and callers have to test for that.
const ConversionGoods* TFConvertUnit::currentUnit() const
{
    const int i = Cx_Unit->currentIndex();
    return i >= 0 && i < m_units.size() ? &m_units[i] : nullptr;
}

// Warehouses and destinations belong to one unit, so the old ones go first; with no unit chosen
// everything stays empty.
void TFConvertUnit::unitChanged()
{
    const ConversionGoods* u = currentUnit();
    Cx_Anbar->clear();
    TreeSector->clear();
    m_sources.clear();
    m_destinations.clear();
    if (!u)
        return;
    m_sources = SourceWarehouses(m_conn, u->K_Code, app::ActiveUserCode);
    for (const SourceWarehouse& w : m_sources)
        Cx_Anbar->addItem(QStringLiteral("%1 (%2)").arg(w.A_Name, w.Mojodi.toString()), w.A_Code);
    // A single warehouse is chosen for the user; with none or several the box stays open and
    // AddLine insists on a choice. One source gives index 0, three give -1.
    Cx_Anbar->setCurrentIndex(m_sources.size() == 1 ? 0 : -1);
    m_destinations = ConversionDestinations(m_conn, MasterCode, u->rate);
    // AddLine finds the goods by the row number in the tree, so the rows have to keep the order of
    // m_destinations; sorting the tree would break that.
    for (const ConversionGoods& g : m_destinations) {
        auto* item = new QTreeWidgetItem(TreeSector, {g.K_Name1, g.All_Inventory.toString(),
                                                      g.rate.toString(), MoneyText(g.K_PrKH)});
        item->setData(0, Qt::UserRole, g.K_Code);
    }
    if (TreeSector->topLevelItemCount() > 0)
        TreeSector->setCurrentItem(TreeSector->topLevelItem(0));
    // A quantity already typed has another finest value under the new unit's rate.
    quantityLeft();
}

// Gives zero while no warehouse is chosen, so quantityLeft tests the choice itself before
// comparing; otherwise any positive quantity would look like too much.
Quantity TFConvertUnit::sourceStock() const
{
    const int i = Cx_Anbar->currentIndex();
    return i >= 0 && i < m_sources.size() ? m_sources[i].Mojodi : Quantity();
}

// Warns about stock but does not refuse: with 5 in the warehouse and 8 typed, the message appears
// and the finest quantity is still worked out for 8. Without a unit or a readable number the
// finest box is emptied, so it never shows a result of older input.
void TFConvertUnit::quantityLeft()
{
    const ConversionGoods* u = currentUnit();
    const auto q = Quantity::parse(Cx_Qty->text().trimmed());
    if (!u || !q) {
        Cx_QtyFine->clear();
        return;
    }
    if (Cx_Anbar->currentIndex() >= 0 && *q > sourceStock())
        ShowInfoMessage(ConversionText::OverStock);
    Cx_QtyFine->setText(FinestQuantity(NumOfSector, u->rate, *q).toString());
}

// The source warehouse and a quantity above zero are required before the option dialog opens;
// without a current destination goods nothing happens.
void TFConvertUnit::AddLine()
{
    if (Cx_Anbar->currentIndex() < 0) {
        ShowInfoMessage(ConversionText::NoSource);
        return;
    }
    const auto q = Quantity::parse(Cx_Qty->text().trimmed());
    if (!q || *q <= Quantity()) {
        ShowInfoMessage(ConversionText::NoQuantity);
        return;
    }
    QTreeWidgetItem* item = TreeSector->currentItem();
    if (!item)
        return;
    const int i = TreeSector->indexOfTopLevelItem(item);
    if (i < 0 || i >= m_destinations.size())
        return;
    // The reference is used again after exec. That holds because the option dialog is modal and
    // keeps the user away from the boxes that would refill m_destinations.
    const ConversionGoods& g = m_destinations[i];
    const Quantity perUnit = SectorQtyRate(NumOfSector, g.rate);
    TFConverOption d(this, m_conn);
    d.SetSector(g.K_Code, g.K_Name1, g.rate.toString(), g.K_PrKH.toString());
    d.SelectedSectorQtyRate = perUnit.toDouble();
    // Passing the warehouses already used by this goods keeps it from getting a second line in the
    // same one.
    d.UsedWarehouses = m_lines->warehousesOf(g.K_Code);
    // Cancel and the Escape result 3 both end here, with the lines unchanged.
    if (d.exec() != QDialog::Accepted)
        return;
    // The option dialog is closed but still alive on the stack, so its boxes can be read until
    // this method ends.
    ConversionLine l;
    l.Sector_KCode = g.K_Code;
    l.SectorName = g.K_Name1;
    l.Sector_ACode = d.warehouseCode();
    l.A_Name = d.warehouseName();
    l.Sector_Qty = Quantity::parse(d.Cx_NumOfSector->text().trimmed()).value_or(Quantity());
    l.Sector_Price = d.Cx_PriceOfSector->currency().value_or(Currency());
    l.IsKalaInAnbar = d.IsExistsSectorInAnbar;
    // The exact rate goes in here; the double given to the dialog above is not read back.
    // Qty_InRecord is not set on l, so the log takes it from the line that add returns.
    const ConversionLine& added = m_lines->add(l, perUnit);
    refreshTotals();
    qCInfo(lcConvert).noquote() << "line" << added.Sector_KCode << added.Sector_ACode
                                << added.Sector_Qty.toString() << "fine"
                                << added.Qty_InRecord.toString() << "in warehouse"
                                << added.IsKalaInAnbar;
    // Back to the goods, where the next "+" or Enter adds another line.
    TreeSector->setFocus();
}

// The grid's row number is used on m_lines directly, which holds as long as the proxy between them
// neither sorts nor filters.
void TFConvertUnit::RemoveLine()
{
    const QModelIndex i = GrdLines->currentIndex();
    if (!i.isValid())
        return;
    m_lines->removeLine(i.row());
    refreshTotals();
}

// The labels do not follow the model by themselves: each change of m_lines has to be followed by
// this call, as in AddLine, RemoveLine and Clear_Form.
void TFConvertUnit::refreshTotals()
{
    LbSumFine->setText(m_lines->sumQtyInRecord().toString());
    LbSumQty->setText(m_lines->sumQty().toString());
    LbValue->setText(MoneyText(m_lines->valueSum()));
}

// Takes the boxes as they stand and refuses nothing: an unreadable number or quantity becomes zero
// and a missing choice an empty code, which leaves the judgement to CheckConversion.
ConversionForm TFConvertUnit::form() const
{
    ConversionForm f;
    f.dateText = Cx_Date->text();
    f.date = SolarTextToDateTime(f.dateText);
    f.number = int(Cx_Number->integer().value_or(0));
    f.description = Cx_Note->text();
    f.note = cxDesc->toPlainText();
    const ConversionGoods* u = currentUnit();
    f.sourceCode = u ? u->K_Code : QString();
    f.A_Code = Cx_Anbar->currentIndex() < 0 ? QString() : Cx_Anbar->currentData().toString();
    f.stock = sourceStock();
    f.quantity = Quantity::parse(Cx_Qty->text().trimmed()).value_or(Quantity());
    // Cx_QtyFine is not used, as it may lag behind: Ctrl+S pressed inside Cx_Qty does not move the
    // focus, so quantityLeft has not run for the last digits.
    f.finest = u ? FinestQuantity(NumOfSector, u->rate, f.quantity) : FineQuantity();
    return f;
}

void TFConvertUnit::ConvertClick()
{
    if (m_lines->isEmpty()) {
        ShowInfoMessage(ConversionText::NoLines);
        TreeSector->setFocus();
        return;
    }
    // The finest quantity is computed from the boxes as they stand (form()); the check below
    // says the over-stock warning once.
    const ConversionForm f = form();
    Cx_QtyFine->setText(f.finest.toString());
    const ConversionCheck check = CheckConversion(f, *m_lines);
    if (!check.ok()) {
        qCInfo(lcConvert).noquote() << "conversion refused by its check";
        ShowInfoMessage(check.message);
        // The check names the field at fault and the cursor goes there; a value without its own
        // case leads to the lines.
        switch (check.focus) {
        case ConversionField::Quantity:
            Cx_Qty->setFocus();
            break;
        case ConversionField::Number:
            Cx_Number->setFocus();
            break;
        case ConversionField::Description:
            Cx_Note->setFocus();
            break;
        case ConversionField::Tree:
            TreeSector->setFocus();
            break;
        default:
            GrdLines->setFocus();
        }
        return;
    }
    ConversionOutcome out;
    try {
        out = RunConversion(m_conn, f, *m_lines);
    } catch (const db::DbError& err) {
        // After a database error the form is left as it was, so the user can try again without
        // typing it anew.
        app::ReportUnhandledException(err);
        return;
    }
    qCInfo(lcConvert).noquote() << "conversion" << f.number << "answer" << out.code << "done"
                                << out.done << "voucher" << out.sanad;
    // The messages are shown whether or not the conversion was done. For the log, line breaks are
    // replaced in a copy, so "a\r\nb" becomes "a / b" on one line.
    for (const QString& m : out.messages) {
        qCInfo(lcConvert).noquote()
            << "conversion message"
            << QString(m).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
        ShowInfoMessage(m);
    }
    // Only a finished conversion empties the form, which also fetches the next number; otherwise
    // the input stays for correction.
    if (out.done) {
        Clear_Form();
        Cx_Master->setFocus();
    }
}

// Empties all that depends on a master and disables the boxes that need one. The date and the list
// of masters stay, so the next conversion can begin at the master box.
void TFConvertUnit::Clear_Form()
{
    {
        // Clearing a chosen unit would otherwise run unitChanged in the middle of the reset; the
        // lists it looks after are cleared below instead.
        const QSignalBlocker a(Cx_Unit);
        Cx_Unit->clear();
    }
    Cx_Anbar->clear();
    TreeSector->clear();
    Cx_Qty->clear();
    Cx_QtyFine->clear();
    Cx_Note->clear();
    cxDesc->clear();
    Cx_Master->setCurrentIndex(-1);
    for (QWidget* w : std::initializer_list<QWidget*>{Cx_Unit, Cx_Anbar, Cx_Qty})
        w->setEnabled(false);
    MasterCode.clear();
    NumOfSector = {};
    m_units.clear();
    m_sources.clear();
    m_destinations.clear();
    m_lines->clear();
    refreshTotals();
    // Caught here, so a failed lookup leaves the old number in the box and the caller still
    // carries on with a cleared form.
    try {
        Cx_Number->setText(QString::number(NextConversionNumber(m_conn)));
    } catch (const db::DbError& err) {
        app::ReportUnhandledException(err);
    }
}

// Handles the keys of the boxes before they see them. The panel's keys come first, then the tree
// and the lines, and last the Enter chain: date, number, master, unit, warehouse, quantity, note,
// tree. cxDesc has no filter, so Enter starts a new line there and the chain passes it by.
bool TFConvertUnit::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == Cx_Master && k->key() == Qt::Key_Plus) {
        OpenMasterPanel();
        return true;
    }
    if ((o == EdMasterSearch || o == LstMaster) && k->key() == Qt::Key_F6) {
        filterMasters(true);
        return true;
    }
    // In the search box Delete lifts the filter and empties the text instead of removing one
    // character.
    if (o == EdMasterSearch && k->key() == Qt::Key_Delete) {
        filterMasters(false);
        return true;
    }
    if ((o == EdMasterSearch || o == EdMasterCode) && (enter || k->key() == Qt::Key_Down)) {
        LstMaster->setFocus();
        return true;
    }
    if (o == LstMaster && enter) {
        TakePanelMaster();
        return true;
    }
    if (o == EdMasterSearch || o == EdMasterCode || o == LstMaster)
        return QDialog::eventFilter(o, e);
    if (o == TreeSector && k->key() == Qt::Key_Plus) {
        AddLine();
        return true;
    }
    // Keys other than these two, Enter included, keep their usual meaning in the table and do not
    // reach the chain below.
    if (o == GrdLines) {
        if (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Minus) {
            RemoveLine();
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    if (!enter)
        return QDialog::eventFilter(o, e);
    if (o == Cx_Date)
        Cx_Number->setFocus();
    else if (o == Cx_Number)
        Cx_Master->setFocus();
    else if (o == Cx_Master) {
        // Enter on a shown master loads it afresh through ChooseMaster, which puts the focus on
        // the unit.
        if (Cx_Master->currentIndex() >= 0)
            ChooseMaster(Cx_Master->currentData().toString());
    } else if (o == Cx_Unit) {
        // With nothing chosen the focus stays here, and the same holds for the warehouse below.
        if (Cx_Unit->currentIndex() >= 0)
            Cx_Anbar->setFocus();
    } else if (o == Cx_Anbar) {
        if (Cx_Anbar->currentIndex() >= 0)
            Cx_Qty->setFocus();
    } else if (o == Cx_Qty) {
        Cx_Note->setFocus(); // leaving the box computes the finest quantity
    } else if (o == Cx_Note) {
        TreeSector->setFocus();
    } else if (o == TreeSector) {
        AddLine();
    }
    // Used up even when no step was taken, so that QDialog does not press a default button on
    // Enter.
    return true;
}

} // namespace tavrik::goods::ui
