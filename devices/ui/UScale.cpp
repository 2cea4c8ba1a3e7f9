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

#include <QCloseEvent>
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

constexpr int kScaleNameColumn = 1;
constexpr int kSlotNameColumn = 2;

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
    ~BackToFront()
    {
        m_w->raise();
        m_w->activateWindow();
        m_focus->setFocus();
    }
    BackToFront(const BackToFront&) = delete;
    BackToFront& operator=(const BackToFront&) = delete;

private:
    QWidget* m_w;
    QWidget* m_focus;
};

} // namespace

TFSCale::TFSCale(QWidget* AOwner, db::Connection& connection) : QWidget(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FSCale"));
    setWindowTitle(QStringLiteral("مديريت حافظه ترازوي رادين"));
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 640);
    auto* lay = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("جستجوي ترازو :"), this));
    Ed_SearchScale = tavrik::ui::MakeTextBox(this, "Ed_SearchScale", 128);
    top->addWidget(Ed_SearchScale, 1);
    Btn_NewScale = tavrik::ui::MakeButton(this, "Btn_NewScale", QStringLiteral("ایجاد ترازو"),
                                          QStringLiteral("F2"));
    Btn_EditScale = tavrik::ui::MakeButton(this, "Btn_EditScale", QStringLiteral("اصلاح ترازو"),
                                           QStringLiteral("F4"));
    Btn_DelScale = tavrik::ui::MakeButton(this, "Btn_DelScale", QStringLiteral("حذف ترازو"),
                                          QStringLiteral("F3"));
    for (QPushButton* b : {Btn_NewScale, Btn_EditScale, Btn_DelScale})
        top->addWidget(b);
    lay->addLayout(top);
    GridScale = new tavrik::ui::GridView(this);
    GridScale->setObjectName(QStringLiteral("GridScale"));
    lay->addWidget(GridScale, 2);
    auto* scaleButtons = new QHBoxLayout;
    Btn_SendMessage = tavrik::ui::MakeButton(this, "Btn_SendMessage", QStringLiteral("ارسال پيام"));
    Btn_SendAll = tavrik::ui::MakeButton(this, "Btn_SendAll", QStringLiteral("ارسال به ترازو"), {},
                                         QStringLiteral("ارسال کل کالاها"));
    scaleButtons->addWidget(Btn_SendMessage);
    scaleButtons->addWidget(Btn_SendAll);
    scaleButtons->addStretch(1);
    lay->addLayout(scaleButtons);

    auto* mid = new QHBoxLayout;
    mid->addWidget(new QLabel(QStringLiteral("جستجوي کالا :"), this));
    Ed_SearchKala = tavrik::ui::MakeTextBox(this, "Ed_SearchKala", 100);
    mid->addWidget(Ed_SearchKala, 1);
    Btn_SendSlot = tavrik::ui::MakeButton(this, "Btn_SendSlot", QStringLiteral("ارسال"));
    mid->addWidget(Btn_SendSlot);
    lay->addLayout(mid);
    GridPlu = new tavrik::ui::GridView(this);
    GridPlu->setObjectName(QStringLiteral("GridPlu"));
    lay->addWidget(GridPlu, 3);

    auto* bottom = new QHBoxLayout;
    Btn_Assign = tavrik::ui::MakeButton(this, "Btn_Assign", QStringLiteral("اختصاص کالا Ctrl+F2"),
                                        {}, QStringLiteral("F3"));
    Btn_Print = tavrik::ui::MakeButton(this, "Btn_Print", QStringLiteral("چاپ"), {},
                                       QStringLiteral("چاپ لیست ترازو"));
    Btn_Print->setEnabled(false); // no list is printed from here
    BtnExport = app::ui::MakeListExportButton(
        this, GridPlu, QStringLiteral("لیست کالاهای  تعریف شده برای ترازوی "));
    Btn_Codes = tavrik::ui::MakeButton(this, "Btn_Codes", QStringLiteral("کد فنی"), {},
                                       QStringLiteral("تولید کد فنی برای کالاهای اعشار پذیر"));
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("Esc  بازگشت"));
    for (QPushButton* b : {Btn_Assign, Btn_Print, BtnExport, Btn_Codes, Btn_Back})
        bottom->addWidget(b);
    lay->addLayout(bottom);

    try {
        m_priceColumn = GetPosFactorPriceField(m_conn);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        m_priceColumn = QStringLiteral("K_PrRe");
    }
    m_scales = new tavrik::ui::PagedTableModel(m_conn, scaleSource(), this);
    GridScale->setGridModel(m_scales);
    try {
        m_scales->setSort(0, Qt::AscendingOrder);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
    app::ApplyDefaultGridStyle(this);

    connect(Btn_NewScale, &QPushButton::clicked, this, &TFSCale::NewScaleClick);
    connect(Btn_EditScale, &QPushButton::clicked, this, &TFSCale::EditScaleClick);
    connect(Btn_DelScale, &QPushButton::clicked, this, &TFSCale::DeleteScaleClick);
    connect(GridScale, &tavrik::ui::GridView::addRequested, this, &TFSCale::NewScaleClick);
    connect(GridScale, &tavrik::ui::GridView::changeRequested, this, &TFSCale::EditScaleClick);
    connect(GridScale, &tavrik::ui::GridView::deleteRequested, this, &TFSCale::DeleteScaleClick);
    connect(Btn_SendAll, &QPushButton::clicked, this, &TFSCale::WritePluFile);
    connect(Btn_SendSlot, &QPushButton::clicked, this, &TFSCale::WriteCurrentPluFile);
    connect(Btn_SendMessage, &QPushButton::clicked, this, &TFSCale::SendMessageClick);
    connect(Btn_Codes, &QPushButton::clicked, this, &TFSCale::CreateScaleKalaCodes);
    connect(Btn_Assign, &QPushButton::clicked, this, &TFSCale::AssignClick);
    connect(Btn_Back, &QPushButton::clicked, this, &QWidget::close);
    connect(Ed_SearchScale, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty())
            m_scales->clearFilters();
        else
            m_scales->setColumnFilter(kScaleNameColumn, tavrik::ui::Match::Contains, t.trimmed());
        m_scales->goFirst();
        if (m_scales->rowCount() > 0)
            GridScale->setCurrentIndex(m_scales->index(0, kScaleNameColumn));
        scaleChanged();
    });
    connect(Ed_SearchKala, &QLineEdit::textChanged, this, &TFSCale::applySlotSearch);
    connect(GridScale->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { scaleChanged(); });
    auto* assign = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2), this);
    assign->setContext(Qt::WindowShortcut);
    connect(assign, &QShortcut::activated, this, &TFSCale::AssignClick);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    for (QLineEdit* e : {Ed_SearchScale, Ed_SearchKala})
        e->installEventFilter(this);
}

TFSCale::~TFSCale() = default;

void TFSCale::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_scales->rowCount() > 0 && !GridScale->currentIndex().isValid())
        GridScale->setCurrentIndex(m_scales->index(0, kScaleNameColumn));
    scaleChanged();
    qCInfo(lcScales).noquote() << "scales opened rows" << m_scales->rowCount();
    // A window of its own: it takes the keyboard from the goods list that opened it.
    raise();
    activateWindow();
    GridScale->setFocus();
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        GridScale->setFocus();
    });
}

void TFSCale::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    qCInfo(lcScales).noquote() << "scales closed";
    // The keyboard goes back to the window this one was opened over.
    if (e->isAccepted() && parentWidget()) {
        parentWidget()->raise();
        parentWidget()->activateWindow();
    }
}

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

void TFSCale::scaleChanged()
{
    const std::optional<qint64> key = GridScale->currentKey();
    if (key == m_slotScale && m_slots)
        return;
    m_slotScale = key;
    auto* old = m_slots;
    m_slots = new tavrik::ui::PagedTableModel(m_conn,
                                              PluSlotSource(key.value_or(-1), m_priceColumn), this);
    GridPlu->setGridModel(m_slots);
    delete old;
    try {
        m_slots->setSort(0, Qt::AscendingOrder);
        applySlotSearch();
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
}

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

void TFSCale::refreshScales(std::optional<qint64> keep)
{
    m_scales->refresh();
    if (keep)
        GridScale->setCurrentKey(*keep);
    else if (m_scales->rowCount() > 0)
        GridScale->setCurrentIndex(m_scales->index(0, kScaleNameColumn));
    m_slotScale.reset();
    scaleChanged();
}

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
    WritePluAndTell(objectName(), scale ? &*scale : nullptr, pluSlots);
}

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
    const int status = radin->Send_Message(scale->Scale_IP, scale->Scale_Port, text, result);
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
        const int n = devices::CreateScaleKalaCodes(m_conn);
        qCInfo(lcScales).noquote() << "scale codes" << n;
        ShowInfoMessage(QStringLiteral("تمامی کالاهای بدون بارکد وزنی به درستی بروزرسانی شدند"));
        m_slotScale.reset();
        scaleChanged();
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي"));
    }
}

void TFSCale::AssignClick()
{
    const BackToFront front(this, GridScale);
    TFScale_PluList w(this, m_conn, GridScale->currentKey());
    w.exec();
    m_slotScale.reset();
    scaleChanged();
}

bool TFSCale::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box &&
            (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down)) {
            (box == Ed_SearchScale ? GridScale : GridPlu)->setFocus();
            return true;
        }
        if (box && k->key() == Qt::Key_Delete) {
            box->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrik::devices::ui
