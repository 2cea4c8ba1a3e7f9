/*
 * Runs the window over the Radin scales: an upper grid of scales, a lower grid with the memory
 * slots of the current one, and the commands for both. A change of the current scale, by search,
 * selection or reload, ends in scaleChanged, which swaps the model behind the lower grid and
 * reapplies the goods search. m_slotScale remembers whose slots are loaded, so a handler that
 * changes the data clears it before calling scaleChanged. The sending commands read their slots
 * from the database again, not from the grid. The price column must be settled before the first
 * slot model is built.
 */
#include "devices/ui/UScale.h"

#include "app/ui/ListExport.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "devices/scales/RadinScale.h"
#include "devices/scales/ScaleStore.h"
#include "devices/ui/ScaleWindows.h"
#include "devices/ui/UScale_NE.h"
#include "devices/ui/UScale_PluList.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrik::devices::ui {

using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;

namespace {

// Index into the columns of scaleSource, counted from 0: Scale_ID is 0 and Scale_Name is 1, so
// putting a column in front of the name means changing this number. The search box and both
// setSource calls use it.
constexpr int kScaleNameColumn = 1;
// The same kind of index, but into the columns PluSlotSource returns; applySlotSearch filters on
// it, so it has to follow that function's column order.
constexpr int kSlotNameColumn = 2;

// Describes the scale list with Scale_ID as the key. That key is what currentKey() hands to the
// edit, delete, send and assign commands, so it must stay the scale's own number and not a row
// position.
tavrik::ui::GridSource scaleSource()
{
    tavrik::ui::GridSource s;
    s.from = db::SqlFragment("Scale");
    s.key = db::SqlFragment("Scale_ID");
    s.columns = {
        GridColumn::of("Scale_ID", QStringLiteral("شماره "), db::SqlFragment("Scale_ID"),
                       ColumnKind::Integer, true)
            .wide(60),
        GridColumn::of("Scale_Name", QStringLiteral("نام ترازو"), db::SqlFragment("Scale_Name"),
                       ColumnKind::Text, true)
            .wide(240),
        GridColumn::of("Scale_IP", QStringLiteral("ترازو  Ip  "), db::SqlFragment("Scale_IP"),
                       ColumnKind::Text)
            .wide(140),
        GridColumn::of("S_Location", QStringLiteral("محل ترازو"), db::SqlFragment("S_Location"),
                       ColumnKind::Text)
            .wide(160),
    };
    return s;
}

// The window again in front with the keyboard once a dialog or message of its own has closed:
// their owner is the active window, which may have been the main window by then.
class BackToFront
{
public:
    BackToFront(QWidget* w, QWidget* focus) : m_w(w), m_focus(focus) {}
    // Declared first in a handler, the object is destroyed last: a dialog declared after it is
    // gone before the window is raised. Being a destructor, it also covers the early returns, for
    // example after a cancelled TFScale_NE.
    ~BackToFront()
    {
        m_w->raise();
        m_w->activateWindow();
        m_focus->setFocus();
    }
    // A copy would raise the window and move the focus a second time when it went out of scope.
    BackToFront(const BackToFront&) = delete;
    BackToFront& operator=(const BackToFront&) = delete;

private:
    // Neither widget is owned; both have to outlive the handler that made the object.
    QWidget* m_w;
    QWidget* m_focus;
};

} // namespace

TFSCale::TFSCale(QWidget* AOwner, db::Connection& connection) : ListWindow(AOwner, connection)
{
    setObjectName(QStringLiteral("FSCale"));
    setWindowTitle(QStringLiteral("مديريت حافظه ترازوي رادين"));
    resize(900, 640);

    // Built before the constructor's own textChanged connection further down, since Qt calls the
    // slots of a signal in the order they were connected.
    Ed_SearchScale =
        makeSearchBox(QStringLiteral("جستجوي ترازو :"), "Ed_SearchScale", 128, kScaleNameColumn);
    Btn_NewScale = tavrik::ui::MakeButton(this, "Btn_NewScale", QStringLiteral("ایجاد ترازو"),
                                          QStringLiteral("F2"));
    Btn_EditScale = tavrik::ui::MakeButton(this, "Btn_EditScale", QStringLiteral("اصلاح ترازو"),
                                           QStringLiteral("F4"));
    Btn_DelScale = tavrik::ui::MakeButton(this, "Btn_DelScale", QStringLiteral("حذف ترازو"),
                                          QStringLiteral("F3"));
    for (QPushButton* b : {Btn_NewScale, Btn_EditScale, Btn_DelScale})
        searchRow()->addWidget(b);
    GridScale = makeGrid("GridScale", 2);
    auto* scaleButtons = new QHBoxLayout;
    Btn_SendMessage = tavrik::ui::MakeButton(this, "Btn_SendMessage", QStringLiteral("ارسال پيام"));
    Btn_SendAll = tavrik::ui::MakeButton(this, "Btn_SendAll", QStringLiteral("ارسال به ترازو"), {},
                                         QStringLiteral("ارسال کل کالاها"));
    scaleButtons->addWidget(Btn_SendMessage);
    scaleButtons->addWidget(Btn_SendAll);
    scaleButtons->addStretch(1);
    body()->addLayout(scaleButtons);

    auto* mid = new QHBoxLayout;
    mid->addWidget(new QLabel(QStringLiteral("جستجوي کالا :"), this));
    Ed_SearchKala = tavrik::ui::MakeTextBox(this, "Ed_SearchKala", 100);
    mid->addWidget(Ed_SearchKala, 1);
    Btn_SendSlot = tavrik::ui::MakeButton(this, "Btn_SendSlot", QStringLiteral("ارسال"));
    mid->addWidget(Btn_SendSlot);
    body()->addLayout(mid);
    GridPlu = new tavrik::ui::GridView(this);
    GridPlu->setObjectName(QStringLiteral("GridPlu"));
    body()->addWidget(GridPlu, 3);

    auto* bottom = new QHBoxLayout;
    Btn_Assign = tavrik::ui::MakeButton(this, "Btn_Assign", QStringLiteral("اختصاص کالا Ctrl+F2"),
                                        {}, QStringLiteral("F3"));
    Btn_Print = tavrik::ui::MakeButton(this, "Btn_Print", QStringLiteral("چاپ"), {},
                                       QStringLiteral("چاپ لیست ترازو"));
    Btn_Print->setEnabled(false); // no list is printed from here
    // Takes the grid itself, so GridPlu must exist by now. The models behind that grid are
    // replaced later, whereas the grid stays the same object.
    BtnExport = app::ui::MakeListExportButton(
        this, GridPlu, QStringLiteral("لیست کالاهای  تعریف شده برای ترازوی "));
    Btn_Codes = tavrik::ui::MakeButton(this, "Btn_Codes", QStringLiteral("کد فنی"), {},
                                       QStringLiteral("تولید کد فنی برای کالاهای اعشار پذیر"));
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("Esc  بازگشت"));
    for (QPushButton* b : {Btn_Assign, Btn_Print, BtnExport, Btn_Codes, Btn_Back})
        bottom->addWidget(b);
    body()->addLayout(bottom);

    // m_priceColumn goes into the slot models and slot reads, so it needs a value before
    // scaleChanged first runs. If the setting cannot be read, K_PrRe stands in and the window
    // still opens.
    try {
        m_priceColumn = GetPosFactorPriceField(m_conn);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        m_priceColumn = QStringLiteral("K_PrRe");
    }
    // A failure with column 0 given is logged and the source is set again without it, so that
    // m_scales still gets a model; showEvent uses that pointer without a check.
    try {
        m_scales = setSource(scaleSource(), 0, kScaleNameColumn);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        m_scales = setSource(scaleSource(), std::nullopt, kScaleNameColumn);
    }
    app::ApplyDefaultGridStyle(this);

    connect(Btn_NewScale, &QPushButton::clicked, this, &TFSCale::NewScaleClick);
    connect(Btn_EditScale, &QPushButton::clicked, this, &TFSCale::EditScaleClick);
    connect(Btn_DelScale, &QPushButton::clicked, this, &TFSCale::DeleteScaleClick);
    connect(Btn_SendAll, &QPushButton::clicked, this, &TFSCale::WritePluFile);
    connect(Btn_SendSlot, &QPushButton::clicked, this, &TFSCale::WriteCurrentPluFile);
    connect(Btn_SendMessage, &QPushButton::clicked, this, &TFSCale::SendMessageClick);
    connect(Btn_Codes, &QPushButton::clicked, this, &TFSCale::CreateScaleKalaCodes);
    connect(Btn_Assign, &QPushButton::clicked, this, &TFSCale::AssignClick);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // After the list window's own search: the slots follow the scale the search leaves current.
    connect(Ed_SearchScale, &QLineEdit::textChanged, this, [this] { scaleChanged(); });
    connect(Ed_SearchKala, &QLineEdit::textChanged, this, &TFSCale::applySlotSearch);
    // Qt gives a view a new selection model whenever its model is set, so this connection has to
    // come after setSource; made earlier, it would listen to a selection model no longer in use.
    connect(GridScale->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { scaleChanged(); });
    // Window context lets the keys work wherever the focus is in this window. Of the function
    // keys, listKey holds back only the unmodified ones, so Ctrl+F2 gets through on the slots'
    // side as well.
    auto* assign = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2), this);
    assign->setContext(Qt::WindowShortcut);
    connect(assign, &QShortcut::activated, this, &TFSCale::AssignClick);
}

TFSCale::~TFSCale() = default;

void TFSCale::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    if (m_scales->rowCount() > 0 && !GridScale->currentIndex().isValid())
        goFirstRow();
    // Called directly because the current row may not have changed, as with an empty list; without
    // it GridPlu could be left with no model. If the selection signal has already done the work,
    // the key matches and the call returns at once.
    scaleChanged();
    qCInfo(lcScales).noquote() << "scales opened rows" << m_scales->rowCount();
    // It takes the keyboard from the goods list that opened it.
    raise();
    activateWindow();
    GridScale->setFocus();
    // Done a second time when the event loop runs again, after the events still queued from
    // opening. With `this` as the context the call is dropped if the window is destroyed before
    // then.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        GridScale->setFocus();
    });
}

// The base class closes the window first and only then is the owner raised, so that the owner does
// not come forward while this window is still open. Without a parent that step is skipped.
void TFSCale::done(int result)
{
    ListWindow::done(result);
    qCInfo(lcScales).noquote() << "scales closed";
    if (parentWidget()) {
        parentWidget()->raise();
        parentWidget()->activateWindow();
    }
}

// Takes the key from the grid but the record from the database, so a caller gets the fields as
// stored now. Gives nullopt both when no row is current and when the scale has been deleted
// meanwhile.
std::optional<ScaleRecord> TFSCale::currentScale() const
{
    const std::optional<qint64> key = GridScale->currentKey();
    if (!key)
        return std::nullopt;
    for (const ScaleRecord& r : ReadScales(m_conn))
        if (r.Scale_ID == *key)
            return r;
    return std::nullopt;
}

// The test on m_slots matters at the first call: with no scale, the key and m_slotScale are both
// empty and so equal, yet no model exists. Example: with 7 loaded, a second signal for 7 returns
// here; moving to 9 stores 9 and builds a new model.
void TFSCale::scaleChanged()
{
    const std::optional<qint64> key = GridScale->currentKey();
    if (key == m_slotScale && m_slots)
        return;
    m_slotScale = key;
    auto* old = m_slots;
    // No current scale becomes number -1, so the grid does not go on showing the slots of the
    // scale before.
    m_slots = new tavrik::ui::PagedTableModel(m_conn,
                                              PluSlotSource(key.value_or(-1), m_priceColumn), this);
    // The grid moves to the new model before the old one is deleted. The delete is needed because
    // each model has the window as parent and would otherwise live as long as the window.
    GridPlu->setGridModel(m_slots);
    delete old;
    try {
        m_slots->setSort(0, Qt::AscendingOrder);
        applySlotSearch();
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
}

// Also called by scaleChanged, so text in the box goes on filtering when another scale becomes
// current. Text of spaces only counts as empty and clears the filter. The check on m_slots covers
// a search before the first model exists.
void TFSCale::applySlotSearch()
{
    if (!m_slots)
        return;
    const QString t = Ed_SearchKala->text().trimmed();
    if (t.isEmpty())
        m_slots->clearFilters();
    else
        m_slots->setColumnFilter(kSlotNameColumn, tavrik::ui::Match::Contains, t);
    m_slots->goFirst();
}

// After an edit the same scale can be current again, and scaleChanged would see an unchanged key
// and return; clearing m_slotScale first makes it load that scale's slots anew. `keep` is the key
// to return to, nullopt when there is none.
void TFSCale::refreshScales(std::optional<qint64> keep)
{
    refreshKeeping(keep);
    m_slotScale.reset();
    scaleChanged();
}

// Acts on the store's answer: 1 is success, -2 a name already in use, and another value a general
// failure. Only 1 reloads the list. The new scale's id is not known here, so no key is kept.
void TFSCale::NewScaleClick()
{
    const BackToFront front(this, GridScale);
    TFScale_NE d(this);
    if (d.exec() != mrOk)
        return;
    try {
        const int rv = NewScale(m_conn, d.record());
        qCInfo(lcScales).noquote() << "new scale answer" << rv;
        if (rv == -2) {
            ShowInfoMessage(QStringLiteral("نام ترازو تکراري مي باشد."));
        } else if (rv == 1) {
            ShowInfoMessage(QStringLiteral("ايجاد ترازو بدرستي انجام شد."));
            refreshScales(std::nullopt);
        } else {
            ShowInfoMessage(QStringLiteral("ايجاد ترازو با مشکل مواجه گرديد"));
        }
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
}

// Fills the dialog from a fresh read of the current scale and holds on to that copy until the
// update, because the dialog neither shows nor returns the id.
void TFSCale::EditScaleClick()
{
    const BackToFront front(this, GridScale);
    const std::optional<ScaleRecord> current = currentScale();
    if (!current)
        return;
    TFScale_NE d(this);
    d.setRecord(*current);
    if (d.exec() != mrOk)
        return;
    ScaleRecord r = d.record();
    // record() does not set Scale_ID; without this line the update would not be aimed at the
    // edited scale.
    r.Scale_ID = current->Scale_ID;
    try {
        UpdateScale(m_conn, r);
        ShowInfoMessage(QStringLiteral("اصلاح بدرستي انجام شد."));
        refreshScales(r.Scale_ID);
    } catch (const db::DbError& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي"));
    }
}

// Needs only the key, so the scale is not read first; with no current row nothing is asked. A
// deleted key cannot be kept, hence nullopt for the reload.
void TFSCale::DeleteScaleClick()
{
    const BackToFront front(this, GridScale);
    const std::optional<qint64> key = GridScale->currentKey();
    if (!key)
        return;
    if (ShowQuestionMessage(QStringLiteral("آيا مطمئن به حذف ترازو هستيد ؟")) != mrYes)
        return;
    try {
        const int rv = DeleteScale(m_conn, *key);
        qCInfo(lcScales).noquote() << "delete scale" << *key << "answer" << rv;
        if (rv == 1) {
            ShowInfoMessage(QStringLiteral("حذف ترازو بدرستي انجام شد."));
            refreshScales(std::nullopt);
        } else {
            ShowInfoMessage(QStringLiteral("حذف ترازو با مشکل مواجه گرديد"));
        }
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
}

// Without a scale, WritePluAndTell still runs, with a null pointer and an empty list. A failed
// read returns before it, so nothing is written from an incomplete list.
void TFSCale::WritePluFile()
{
    const BackToFront front(this, GridScale);
    const std::optional<ScaleRecord> scale = currentScale();
    QList<PluSlot> pluSlots;
    try {
        if (scale)
            pluSlots = ReadPluSlots(m_conn, scale->Scale_ID, m_priceColumn);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return;
    }
    // &*scale turns the optional into a plain pointer to the local record, valid until this method
    // returns.
    WritePluAndTell(objectName(), scale ? &*scale : nullptr, pluSlots);
}

// Reads the slots as WritePluFile does and keeps the one whose Plu_Num equals the grid's key: with
// slot 12 current, the list holds just slot 12. If the read does not return that slot, an empty
// list is passed on. The focus goes back to the slots, ready for the next one.
void TFSCale::WriteCurrentPluFile()
{
    const BackToFront front(this, GridPlu);
    const std::optional<ScaleRecord> scale = currentScale();
    QList<PluSlot> pluSlots;
    try {
        const std::optional<qint64> plu = GridPlu->currentKey();
        if (scale && plu)
            for (const PluSlot& s : ReadPluSlots(m_conn, scale->Scale_ID, m_priceColumn))
                if (s.Plu_Num == *plu)
                    pluSlots << s;
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return;
    }
    WritePluAndTell(objectName(), scale ? &*scale : nullptr, pluSlots);
}

void TFSCale::SendMessageClick()
{
    const BackToFront front(this, GridScale);
    const std::optional<ScaleRecord> scale = currentScale();
    if (!scale)
        return;
    QString text;
    if (!InputTextBox({}, QStringLiteral("ارسال پيام براي ترازو"),
                      QStringLiteral("لطفاً پيام خود را وارد نماييد"), QStringLiteral("نمونه پيام"),
                      text))
        return;
    std::unique_ptr<TQV_RADIN> radin = TQV_RADIN::create();
    int result = 0;
    // Two answers come back: status tells whether the call went through, result what came of it.
    // Success is announced only if both are 0.
    const int status = radin->Send_Message(scale->Scale_IP, scale->Scale_Port, text, result);
    // Comes before the status test, so the failing path with its early return passes it too.
    radin->destory();
    qCInfo(lcScales).noquote() << "message to scale" << scale->Scale_ID << "status" << status;
    if (status != 0) {
        app::LogFormError(objectName(), RadinUnreachableText(status));
        ShowInfoMessage(RadinUnreachableText(status));
        return;
    }
    if (result == 0)
        ShowInfoMessage(QStringLiteral("ارسال به درستي انجام شد."));
}

void TFSCale::CreateScaleKalaCodes()
{
    const BackToFront front(this, GridScale);
    if (ShowQuestionMessage(QStringLiteral("آیا مطمئن هستید که برای تمامی کالاهای اعشاری بارکد "
                                           "وزنی جهت ارتباط با ترازو ایجاد شود؟")) != mrYes)
        return;
    try {
        // The namespace is needed: inside the class the plain name means this method, which takes
        // no connection.
        const int n = devices::CreateScaleKalaCodes(m_conn);
        qCInfo(lcScales).noquote() << "scale codes" << n;
        ShowInfoMessage(QStringLiteral("تمامی کالاهای بدون بارکد وزنی به درستی بروزرسانی شدند"));
        // The codes may have changed while the current scale has not, so the key is cleared;
        // otherwise scaleChanged would keep the old slot rows.
        m_slotScale.reset();
        scaleChanged();
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي"));
    }
}

// The result of exec() is ignored: the assignment window writes its changes to the database as
// they are made, so the slots are reloaded however it was closed.
void TFSCale::AssignClick()
{
    const BackToFront front(this, GridScale);
    TFScale_PluList w(this, m_conn, GridScale->currentKey());
    w.exec();
    m_slotScale.reset();
    scaleChanged();
}

// True marks a key as dealt with here, false lets it pass. The grid's child widgets count as the
// slots' side too, since a key event can arrive at one of them instead of the grid.
bool TFSCale::listKey(QObject* watched, QKeyEvent* k)
{
    // The slots' side has keys of its own: the scale commands are not theirs.
    const bool slotSide =
        watched == Ed_SearchKala || watched == GridPlu ||
        (watched->isWidgetType() && GridPlu->isAncestorOf(static_cast<QWidget*>(watched)));
    if (!slotSide)
        return false;
    // The keypad flag is dropped so that it does not count as a modifier. Plain F2, F3 and F4 end
    // here: F3 pressed in the goods search must not delete a scale, while Ctrl+F2 keeps its
    // modifier and passes.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier &&
        (k->key() == Qt::Key_F2 || k->key() == Qt::Key_F3 || k->key() == Qt::Key_F4))
        return true;
    if (watched == Ed_SearchKala) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) {
            GridPlu->setFocus();
            return true;
        }
        // Delete empties the whole box instead of removing one character; clear() emits
        // textChanged, and through applySlotSearch the filter goes too.
        if (k->key() == Qt::Key_Delete) {
            Ed_SearchKala->clear();
            return true;
        }
    }
    return false;
}

} // namespace tavrik::devices::ui
