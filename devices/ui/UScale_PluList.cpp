/*
 * Assigns goods to the memory slots of one scale. The scale box drives scaleChosen, which loads
 * the address, port and slot model; the current row of GridPlu is then the slot the commands work
 * on. CreateClick opens a panel with a filtered goods list, SelectClick stores the chosen goods in
 * the slot, and ClosePanel reloads the slots and returns to them. Changes go to the database as
 * they are made, so closing the window has nothing left to save. With the offline box unticked, a
 * new assignment must also reach the scale or the slot is emptied again.
 */
#include "devices/ui/UScale_PluList.h"

#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "devices/scales/PluFile.h"
#include "devices/scales/RadinScale.h"
#include "devices/scales/ScaleStore.h"
#include "devices/ui/ScaleWindows.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavrik::devices::ui {

using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;

namespace {

// These two are positions in the column list at the end of goodsSource: name 0, K_CodeFani 1, the
// shown code 2. filterGoods relies on them, so reordering that list means changing them.
constexpr int kGoodsNameColumn = 0;
constexpr int kGoodsUserCodeColumn = 2;

// Lists the goods that can be put in a slot: active, priced, and with a technical code or a
// barcode. COALESCE and TRIM make NULL and blanks count as no code, so goods with a NULL
// K_CodeFani and a Barcode of spaces are left out.
tavrik::ui::GridSource goodsSource(db::Engine engine)
{
    tavrik::ui::GridSource s;
    s.from = db::SqlFragment("KalaId K");
    s.where = db::SqlFragment("K.Active = 1 AND K.K_PrRe > 0 AND (COALESCE(TRIM(K.K_CodeFani), "
                              "'') <> '' OR COALESCE(TRIM(K.Barcode), '') <> '')");
    // The key differs by engine, and SelectClick looks the goods up by the same column. The two
    // places must change together, or a chosen row would lead to other goods or none.
    s.key = engine == db::Engine::PostgreSQL ? db::SqlFragment("K.K_RowId")
                                             : db::SqlFragment("K.rowid");
    GridColumn name = GridColumn::of(
        "K_Name1", QStringLiteral("نام کالا"),
        db::SqlFragment("CASE WhichKalaName() WHEN 'FN' THEN KalaFullName(K.K_Code) ELSE "
                        "K.K_Name1 END"),
        ColumnKind::Text);
    name.width = 300;
    GridColumn fani = GridColumn::of("K_CodeFani", QStringLiteral("کد فني"),
                                     db::SqlFragment("K.K_CodeFani"), ColumnKind::Text);
    fani.width = 100;
    // The shown code follows the WhichKalaCode() setting: with 'BC' the column holds the barcode,
    // and with a value outside the three tested it holds K_Code. The code box therefore searches
    // whichever code is displayed, not one fixed field.
    GridColumn code = GridColumn::of(
        "K_UserCode", QStringLiteral("کد کالا"),
        db::SqlFragment("CASE WhichKalaCode() WHEN 'UC' THEN K.K_CodeUser WHEN 'FC' THEN "
                        "K.K_CodeFani WHEN 'BC' THEN K.Barcode ELSE K.K_Code END"),
        ColumnKind::Text);
    code.width = 140;
    s.columns = {name, fani, code};
    return s;
}

} // namespace

TFScale_PluList::TFScale_PluList(QWidget* AOwner, db::Connection& connection,
                                 std::optional<qint64> Scale_ID)
    : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FScale_PluList"));
    setWindowTitle(QStringLiteral("اختصاص کالا به ترازو"));
    setLayoutDirection(Qt::RightToLeft);
    resize(860, 600);
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("انتخاب ترازو :"), this));
    CxScale = new QComboBox(this);
    CxScale->setObjectName(QStringLiteral("CxScale"));
    top->addWidget(CxScale, 1);
    lay->addLayout(top);
    GridPlu = new tavrik::ui::GridView(this);
    GridPlu->setObjectName(QStringLiteral("GridPlu"));
    lay->addWidget(GridPlu, 1);
    auto* slotButtons = new QHBoxLayout;
    Btn_Create =
        tavrik::ui::MakeButton(this, "Btn_Create", QStringLiteral("ايجاد"), QStringLiteral("+"));
    Btn_Remove =
        tavrik::ui::MakeButton(this, "Btn_Remove", QStringLiteral("حذف"), QStringLiteral("-"));
    Btn_SendSlot = tavrik::ui::MakeButton(this, "Btn_SendSlot", QStringLiteral("ارسال"));
    Btn_OffLine = tavrik::ui::MakeButton(this, "Btn_OffLine", QStringLiteral("ارسال OffLine"));
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("بازگشت    Esc"));
    for (QPushButton* b : {Btn_Create, Btn_Remove, Btn_SendSlot})
        slotButtons->addWidget(b);
    slotButtons->addStretch(1);
    slotButtons->addWidget(Btn_OffLine);
    slotButtons->addWidget(Btn_Back);
    lay->addLayout(slotButtons);

    PnlKala = new QFrame(this);
    PnlKala->setObjectName(QStringLiteral("PnlKala"));
    PnlKala->setFrameShape(QFrame::StyledPanel);
    auto* pl = new QVBoxLayout(PnlKala);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("نام کالا :"), PnlKala));
    Ed_Name = tavrik::ui::MakeTextBox(PnlKala, "Ed_Name", 100);
    boxes->addWidget(Ed_Name, 2);
    boxes->addWidget(new QLabel(QStringLiteral("کد کالا :"), PnlKala));
    Ed_Code = tavrik::ui::MakeTextBox(PnlKala, "Ed_Code", 30);
    Ed_Code->setLayoutDirection(Qt::LeftToRight);
    boxes->addWidget(Ed_Code, 1);
    pl->addLayout(boxes);
    GridKala = new tavrik::ui::GridView(PnlKala);
    GridKala->setObjectName(QStringLiteral("GridKala"));
    pl->addWidget(GridKala, 1);
    auto* pb = new QHBoxLayout;
    Chk_OffLine = new QCheckBox(QStringLiteral("ارسال OffLine"), PnlKala);
    Chk_OffLine->setObjectName(QStringLiteral("Chk_OffLine"));
    // Ticked at the start, so an assignment is only stored unless the user asks for it to be sent
    // as well.
    Chk_OffLine->setChecked(true);
    Btn_Select = tavrik::ui::MakeButton(PnlKala, "Btn_Select", QStringLiteral("انتخاب"));
    Btn_PanelCancel = tavrik::ui::MakeButton(PnlKala, "Btn_PanelCancel", QStringLiteral("انصرلف"));
    pb->addWidget(Chk_OffLine);
    pb->addStretch(1);
    pb->addWidget(Btn_Select);
    pb->addWidget(Btn_PanelCancel);
    pl->addLayout(pb);
    lay->addWidget(PnlKala, 1);
    PnlKala->hide();

    // The price column is read first because scaleChosen below builds the slot model with it. A
    // failure in either read is logged and leaves K_PrRe as the column, so the window can still
    // open.
    try {
        m_priceColumn = GetPosFactorPriceField(m_conn);
        for (const ScaleRecord& r : ReadScales(m_conn))
            CxScale->addItem(r.Scale_Name, r.Scale_ID);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        m_priceColumn = QStringLiteral("K_PrRe");
    }
    // A Qt combo box makes its first added item current, so the selection is set explicitly even
    // when no scale was given. A Scale_ID that is not in the list gives -1 from findData, which
    // also means no choice.
    if (Scale_ID) {
        const int i = CxScale->findData(*Scale_ID);
        CxScale->setCurrentIndex(i);
    } else {
        CxScale->setCurrentIndex(-1);
    }
    m_goods = new tavrik::ui::PagedTableModel(m_conn, goodsSource(m_conn.engine()), this);
    GridKala->setGridModel(m_goods);
    app::ApplyDefaultGridStyle(this);
    // Run once by hand, since the index signal is connected only after this. Filling the box and
    // setting its index above thus do not build slot models that would be thrown away at once.
    scaleChosen();

    connect(CxScale, &QComboBox::currentIndexChanged, this, [this] { scaleChosen(); });
    connect(Btn_Create, &QPushButton::clicked, this, &TFScale_PluList::CreateClick);
    connect(Btn_Remove, &QPushButton::clicked, this, &TFScale_PluList::RemoveClick);
    connect(Btn_SendSlot, &QPushButton::clicked, this, &TFScale_PluList::WriteCurrentPluFile);
    connect(Btn_OffLine, &QPushButton::clicked, this, &TFScale_PluList::WritePluFile);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Btn_Select, &QPushButton::clicked, this, &TFScale_PluList::SelectClick);
    connect(Btn_PanelCancel, &QPushButton::clicked, this, &TFScale_PluList::ClosePanel);
    connect(GridKala, &tavrik::ui::GridView::rowActivated, this, &TFScale_PluList::SelectClick);
    connect(GridKala, &QAbstractItemView::doubleClicked, this, &TFScale_PluList::SelectClick);
    connect(Ed_Name, &QLineEdit::textChanged, this, &TFScale_PluList::filterGoods);
    connect(Ed_Code, &QLineEdit::textChanged, this, &TFScale_PluList::filterGoods);
    for (QWidget* w : {static_cast<QWidget*>(GridPlu), static_cast<QWidget*>(Ed_Name),
                       static_cast<QWidget*>(Ed_Code)})
        w->installEventFilter(this);
}

TFScale_PluList::~TFScale_PluList() = default;

void TFScale_PluList::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    qCInfo(lcScales).noquote() << "assignment opened scale" << chosenScale().value_or(0) << "slots"
                               << (m_slots ? m_slots->rowCount() : 0);
    // The keypad's plus and minus are handled only while GridPlu has the focus, so they work as
    // soon as the window is up.
    GridPlu->setFocus();
}

// The index is tested first because the empty data of an unselected box would convert to 0 and
// pass for a scale numbered 0.
std::optional<qint64> TFScale_PluList::chosenScale() const
{
    if (CxScale->currentIndex() < 0)
        return std::nullopt;
    return CxScale->currentData().toLongLong();
}

// Brings ScaleIP, m_scalePort and the slot model in line with the scale box. Unlike the scale
// window it keeps no record of the loaded scale, so each call reads the scales and builds a model
// anew.
void TFScale_PluList::scaleChosen()
{
    const std::optional<qint64> id = chosenScale();
    // Cleared before the read: if the read fails or the scale is no longer there, the address of
    // the scale chosen before must not be used for sending.
    ScaleIP.clear();
    m_scalePort = 0;
    try {
        for (const ScaleRecord& r : ReadScales(m_conn))
            if (id && r.Scale_ID == *id) {
                ScaleIP = r.Scale_IP;
                m_scalePort = r.Scale_Port;
            }
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
    auto* old = m_slots;
    m_slots = new tavrik::ui::PagedTableModel(m_conn, PluSlotSource(id.value_or(-1), m_priceColumn),
                                              this);
    // The new model is in the grid before the old one is deleted; the window is parent to both, so
    // without the delete old models would pile up until it closes.
    GridPlu->setGridModel(m_slots);
    delete old;
    try {
        m_slots->setSort(0, Qt::AscendingOrder);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
    // A current row is needed from the start, because CreateClick and RemoveClick do nothing
    // without a slot key.
    if (m_slots->rowCount() > 0)
        GridPlu->setCurrentIndex(m_slots->index(0, 0));
}

// Builds the filter from both boxes at each change of either. Clearing first is what drops the
// condition of a box that has just been emptied, since an empty box sets none. Example: with a
// name typed and the code box cleared, only column 0 is filtered.
void TFScale_PluList::filterGoods()
{
    m_goods->clearFilters();
    const QString name = Ed_Name->text().trimmed();
    const QString code = Ed_Code->text().trimmed();
    if (!name.isEmpty())
        m_goods->setColumnFilter(kGoodsNameColumn, tavrik::ui::Match::Contains, name);
    if (!code.isEmpty())
        m_goods->setColumnFilter(kGoodsUserCodeColumn, tavrik::ui::Match::Contains, code);
    m_goods->goFirst();
    // Makes the first match current so that SelectClick has a key to work with without the user
    // moving to a row first.
    if (m_goods->rowCount() > 0)
        GridKala->setCurrentIndex(m_goods->index(0, kGoodsNameColumn));
    qCInfo(lcScales).noquote() << "goods filter rows" << m_goods->rowCount();
}

// Opens the goods panel for the current slot. The slot is not stored: SelectClick reads the
// current row of GridPlu again.
void TFScale_PluList::CreateClick()
{
    if (!chosenScale() || !m_slots || m_slots->rowCount() == 0 || !GridPlu->currentKey())
        return;
    // Clearing a box that holds text emits textChanged and so runs filterGoods. With the signals
    // blocked, two filled boxes cause no runs of their own, and the single call below does the
    // work once.
    Ed_Name->blockSignals(true);
    Ed_Code->blockSignals(true);
    Ed_Name->clear();
    Ed_Code->clear();
    Ed_Name->blockSignals(false);
    Ed_Code->blockSignals(false);
    filterGoods();
    qCInfo(lcScales).noquote() << "goods panel for slot" << *GridPlu->currentKey();
    PnlKala->show();
    PnlKala->raise();
    // While the panel is open its cancel button is the default, so an Enter that reaches the
    // dialog closes the panel and assigns nothing. ClosePanel takes this back.
    Btn_PanelCancel->setDefault(true);
    Ed_Name->setFocus();
}

// Common end of cancelling and selecting. The slots are reloaded in both cases, which is how a new
// assignment comes to be shown.
void TFScale_PluList::ClosePanel()
{
    // Read before refresh(), which may lose the current row; the key then leads back to the same
    // slot.
    const std::optional<qint64> slot = GridPlu->currentKey();
    m_slots->refresh();
    if (slot)
        GridPlu->setCurrentKey(*slot);
    PnlKala->hide();
    Btn_PanelCancel->setDefault(false);
    // Signals are not blocked here, so clearing a filled box also takes its filter off the goods
    // list.
    Ed_Name->clear();
    Ed_Code->clear();
    GridPlu->setFocus();
}

// Stores the chosen goods in the current slot and, if asked to, sends the slot to the scale. Every
// way out goes through ClosePanel, including a missing scale, slot or goods key and a database
// error, so the panel does not stay open.
void TFScale_PluList::SelectClick()
{
    const std::optional<qint64> scale = chosenScale();
    const std::optional<qint64> slot = GridPlu->currentKey();
    if (m_goods->rowCount() == 0) {
        ShowInfoMessage(
            QStringLiteral("هيچ کالايي تعريف نشده است. لطفا ابتدا براي سيستم کالا ايجاد نمائيد"));
        ClosePanel();
        return;
    }
    const std::optional<qint64> goods = GridKala->currentKey();
    if (!scale || !slot || !goods) {
        ClosePanel();
        return;
    }
    try {
        db::Query q(m_conn, m_conn.isPostgreSQL()
                                ? QStringLiteral("SELECT K_Code, Barcode, K_CodeFani FROM KalaId "
                                                 "WHERE K_RowId = :R")
                                : QStringLiteral("SELECT K_Code, Barcode, K_CodeFani FROM KalaId "
                                                 "WHERE rowid = :R"));
        q.bind(QStringLiteral("R"), *goods);
        // The goods are read again by key, as the grid does not show all three codes itemCode() is
        // given. If the row has gone meanwhile, nothing is written and the slot keeps what it had.
        if (q.first()) {
            ScaleGoods g;
            g.K_Code = q[u"K_Code"].toString();
            g.Barcode = q[u"Barcode"].toString();
            g.K_CodeFani = q[u"K_CodeFani"].toString();
            // The grid's key is the slot number itself, the same value the sending methods compare
            // with Plu_Num.
            SetSlotItem(m_conn, *scale, int(*slot), g.itemCode());
            qCInfo(lcScales).noquote() << "slot" << *slot << "holds" << g.K_Code << g.itemCode();
            // Stored first, sent second. With the box ticked the && stops before any sending; with
            // it unticked, a failed send empties the slot, so the database does not list goods the
            // scale did not accept. If sending slot 12 fails, slot 12 ends up empty, not with its
            // earlier goods.
            if (!Chk_OffLine->isChecked() && !SendSinglePluToScale(int(*slot)))
                SetSlotItem(m_conn, *scale, int(*slot), QString());
        }
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
    ClosePanel();
}

// Uses the address and port that scaleChosen left behind, so the scale box must have been handled
// before. Either number being other than 0 counts as failure; it is logged and shown here, which
// leaves the caller only the slot to undo.
bool TFScale_PluList::SendSinglePluToScale(int Plu_Num)
{
    std::unique_ptr<TQV_RADIN> radin = TQV_RADIN::create();
    int result = 0;
    const int status =
        radin->Send_SinglePLU(ScaleIP, m_scalePort, QString::number(Plu_Num), result);
    if (status == 0 && result == 0)
        return true;
    app::LogFormError(objectName(), RadinUnreachableText(status));
    ShowInfoMessage(RadinUnreachableText(status));
    return false;
}

// Removing writes an empty item code to the slot; the slot as such is not deleted here.
void TFScale_PluList::RemoveClick()
{
    const std::optional<qint64> scale = chosenScale();
    const std::optional<qint64> slot = GridPlu->currentKey();
    if (!scale || !slot || !m_slots || m_slots->rowCount() == 0)
        return;
    if (ShowQuestionMessage(QStringLiteral("آیا مطمئن به حذف هستید")) != mrYes)
        return;
    try {
        SetSlotItem(m_conn, *scale, int(*slot), QString());
        qCInfo(lcScales).noquote() << "slot" << *slot << "emptied";
        ShowInfoMessage(QStringLiteral("ارتباط به درستی حذف شد."));
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
    // Reloaded after a failure as well, so the grid shows what the database really holds, and then
    // the same slot is made current again.
    m_slots->refresh();
    GridPlu->setCurrentKey(*slot);
}

// Picks the current slot out of a fresh read by its number, so the data sent do not depend on what
// the grid has loaded. A failed read returns before the writing.
void TFScale_PluList::WriteCurrentPluFile()
{
    const std::optional<qint64> scale = chosenScale();
    const std::optional<qint64> plu = GridPlu->currentKey();
    QList<PluSlot> pluSlots;
    try {
        if (scale && plu)
            for (const PluSlot& s : ReadPluSlots(m_conn, *scale, m_priceColumn))
                if (s.Plu_Num == *plu)
                    pluSlots << s;
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return;
    }
    // Only the address and the id are filled in; the other fields keep their defaults. Without a
    // scale the record is not used and a null pointer is passed instead.
    ScaleRecord r;
    r.Scale_IP = ScaleIP;
    r.Scale_ID = scale.value_or(0);
    WritePluAndTell(objectName(), scale ? &r : nullptr, pluSlots);
}

// The same path for the whole scale: the list goes on as ReadPluSlots returns it, without a look
// at the current slot.
void TFScale_PluList::WritePluFile()
{
    const std::optional<qint64> scale = chosenScale();
    QList<PluSlot> pluSlots;
    try {
        if (scale)
            pluSlots = ReadPluSlots(m_conn, *scale, m_priceColumn);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return;
    }
    ScaleRecord r;
    r.Scale_IP = ScaleIP;
    r.Scale_ID = scale.value_or(0);
    WritePluAndTell(objectName(), scale ? &r : nullptr, pluSlots);
}

// Gives the slot grid and the two search boxes their own keys; true stops the key, and what is not
// handled goes on to QDialog.
bool TFScale_PluList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only the keypad's plus and minus act on slots; the same signs on the main keys fall
        // through to the grid.
        const bool keypad = k->modifiers() & Qt::KeypadModifier;
        if (watched == GridPlu && keypad && k->key() == Qt::Key_Plus) {
            CreateClick();
            return true;
        }
        if (watched == GridPlu && keypad && k->key() == Qt::Key_Minus) {
            RemoveClick();
            return true;
        }
        if (watched == Ed_Name || watched == Ed_Code) {
            auto* box = static_cast<QLineEdit*>(watched);
            if (k->key() == Qt::Key_Delete) {
                box->clear();
                return true;
            }
            // Must stand before the general test for Down below, which would otherwise send the
            // focus from the name box straight to the goods and skip the code box.
            if (watched == Ed_Name && k->key() == Qt::Key_Down) {
                Ed_Code->setFocus();
                return true;
            }
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                k->key() == Qt::Key_Down) {
                GridKala->setFocus();
                return true;
            }
        }
        // With the panel open, Escape closes just the panel. Without this test it would reach
        // QDialog, which answers Escape by closing the whole window.
        if (k->key() == Qt::Key_Escape && PnlKala->isVisible()) {
            ClosePanel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::devices::ui
