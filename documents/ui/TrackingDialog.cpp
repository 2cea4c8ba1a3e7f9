#include "documents/ui/TrackingDialog.h"

#include "common/Dialogs.h"
#include "common/NumberText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

namespace tavrik::documents::ui {

Quantity TypedQuantity(const QString& text)
{
    return ParseQuantityText(text.trimmed()).value_or(Quantity());
}

TrackingDialog::TrackingDialog(QWidget* owner, db::Connection& year) : QDialog(owner), m_year(year)
{
    setLayoutDirection(Qt::RightToLeft);
}

TrackingDialog::~TrackingDialog() = default;

TrackingStore& TrackingDialog::store()
{
    if (!m_store) {
        TrackingLine l;
        l.TmpFactorId = TmpFactorId;
        l.TmpDetailRowID = TmpDetailRowID;
        l.A_Code = Selected_ACode;
        l.K_Code = Selected_KCode;
        l.A_Name = LAnbarName;
        l.K_Name = LKalaName;
        l.EdRequest = EdRequest;
        l.pointFlag = pointFlag;
        m_store = std::make_unique<TrackingStore>(m_year, context, l);
    }
    return *m_store;
}

void TrackingDialog::readContract()
{
    const auto prop = [this](const char* name) { return property(name); };
    if (prop("TmpFactorId").isValid())
        TmpFactorId = prop("TmpFactorId").toLongLong();
    if (prop("TmpDetailRowID").isValid())
        TmpDetailRowID = prop("TmpDetailRowID").toLongLong();
    if (prop("Selected_ACode").isValid())
        Selected_ACode = prop("Selected_ACode").toString();
    if (prop("Selected_KCode").isValid())
        Selected_KCode = prop("Selected_KCode").toString();
    if (prop("LAnbarName").isValid())
        LAnbarName = prop("LAnbarName").toString();
    if (prop("LKalaName").isValid())
        LKalaName = prop("LKalaName").toString();
    if (prop("EdRequest").isValid())
        EdRequest = TypedQuantity(prop("EdRequest").toString());
    if (prop("CxQuantityDecimals").isValid())
        pointFlag = prop("CxQuantityDecimals").toInt() > 0;
    if (prop("TrackingContext").canConvert<TrackingContext>())
        context = prop("TrackingContext").value<TrackingContext>();
    // A caller below the documents' libraries names the document kind instead.
    if (prop("S_F_K").isValid()) {
        static const char* const kinds[] = {
            "SF_FO", "SF_KH", "SF_BFO", "SF_BKH", "SF_PishFactor_Fo", "SF_PishFactor_KH"};
        const QString name = prop("S_F_K").toString();
        for (int i = 0; i < 6; ++i)
            if (name == QLatin1String(kinds[i]))
                context.S_F_K = SF_kind(i);
    }
    m_store.reset();
}

QString TrackingDialog::quantityText(Quantity q) const
{
    return q.toString();
}

void TrackingDialog::activate()
{
    if (TrackingComplete(refresh(), EdRequest))
        QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

void TrackingDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_activated)
        return;
    m_activated = true;
    readContract();
    // Centred on the window that opened it, inside the screen.
    if (QWidget* owner = parentWidget()) {
        QRect r = frameGeometry();
        r.moveCenter(owner->window()->frameGeometry().center());
        if (const QScreen* screen = owner->screen())
            r.moveTop(std::max(r.top(), screen->availableGeometry().top()));
        move(r.topLeft());
    }
    if (QLabel* names = findChild<QLabel*>(QStringLiteral("LNames")))
        names->setText(QStringLiteral("نام انبار : ") + LAnbarName +
                       QStringLiteral("    نام کالا : ") + LKalaName);
    activate();
}

void TrackingDialog::OkPath()
{
    if (TrackingComplete(refresh(), EdRequest) ||
        ShowQuestionMessage(leaveQuestion(), mtConfirmation, mbYes | mbNo) == mrYes)
        done(QDialog::Accepted);
}

void TrackingDialog::reject()
{
    OkPath();
}

void TrackingDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_S && e->modifiers() & Qt::ControlModifier) {
        OkPath();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TrackingDialog::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_rows && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_F4:
            editRow();
            return true;
        case Qt::Key_F3:
            deleteRow();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_ok)
                m_ok->setFocus();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(o, e);
}

QTableWidget* TrackingDialog::makeRowsGrid(const QStringList& headers, const QString& editSection,
                                           const QString& deleteSection)
{
    auto* t = new QTableWidget(0, headers.size(), this);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->installEventFilter(this);
    t->setToolTip(editSection + QStringLiteral("   ") + deleteSection);
    // The first two header sections edit and delete, as their captions say.
    connect(t->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
        if (s == 0)
            editRow();
        else if (s == 1)
            deleteRow();
    });
    m_rows = t;
    return t;
}

} // namespace tavrik::documents::ui
