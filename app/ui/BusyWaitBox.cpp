/*
 * Turns a blocking database wait into short runs of the event loop and, once the wait is long
 * enough, shows a modal box over them. A wait is bracketed by started() and ended(); in between,
 * pause() runs a local loop for the requested time and returns true once the person has given up.
 * TBusyWaitBox just displays the reason and the seconds, and its rejected signal is what sets
 * m_gaveUp and stops the running loop. InstallBusyWaitBox() hands one shared instance to the
 * database layer.
 */
#include "app/ui/BusyWaitBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrik::app::ui {

namespace {
Q_LOGGING_CATEGORY(lcBusyWait, "tavrik.busywait", QtWarningMsg)

QString persianDigits(QString s)
{
    // A digit keeps its distance from zero, so '7' becomes '۷'; other characters, such as a minus
    // sign, pass through unchanged.
    for (QChar& c : s)
        if (c >= u'0' && c <= u'9')
            c = QChar(u'۰' + (c.unicode() - u'0'));
    return s;
}
} // namespace

QString BusyWaitTexts::Elapsed(int seconds)
{
    return QStringLiteral("زمان انتظار: %1 ثانيه").arg(persianDigits(QString::number(seconds)));
}

TBusyWaitBox::TBusyWaitBox(QWidget* parent)
    : QDialog(parent), m_reason(new QLabel(this)), m_elapsed(new QLabel(this)),
      m_giveUp(new QPushButton(BusyWaitTexts::GiveUp, this))
{
    setObjectName(QStringLiteral("TBusyWaitBox"));
    setWindowTitle(BusyWaitTexts::Title);
    setLayoutDirection(Qt::RightToLeft);
    setWindowModality(Qt::ApplicationModal);
    setFont(QApplication::font("QMessageBox"));
    m_reason->setObjectName(QStringLiteral("L_Reason"));
    m_elapsed->setObjectName(QStringLiteral("L_Elapsed"));
    m_giveUp->setObjectName(QStringLiteral("B_GiveUp"));
    // As the default button it also answers Enter, so Enter gives up just as Esc does.
    m_giveUp->setDefault(true);
    // Esc gives up (QDialog's reject), as the button does.
    connect(m_giveUp, &QPushButton::clicked, this, &QDialog::reject);

    // A raised panel: without a window manager's frame the box still stands out from the
    // window under it.
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_giveUp);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(28, 18, 28, 14);
    layout->setSpacing(12);
    layout->addWidget(m_reason);
    layout->addWidget(m_elapsed);
    layout->addLayout(buttons);
    setReason(db::BusyWaitReason::Writing);
    setElapsed(0);
}

void TBusyWaitBox::setReason(db::BusyWaitReason reason)
{
    // The texts keep the system's CR LF; a label breaks lines at LF alone.
    QString text =
        reason == db::BusyWaitReason::Opening ? BusyWaitTexts::Opening : BusyWaitTexts::Writing;
    // `text` is a local copy, so removing the CR leaves the shared constant as it was.
    m_reason->setText(text.remove(u'\r'));
}

void TBusyWaitBox::setElapsed(int seconds)
{
    m_elapsed->setText(BusyWaitTexts::Elapsed(seconds));
}

BusyWaitWindow::BusyWaitWindow(int showAfterMs) : m_showAfterMs(showAfterMs) {}

BusyWaitWindow::~BusyWaitWindow() = default;

void BusyWaitWindow::started(db::BusyWaitReason)
{
    // Waits can nest, and just the outermost one clears an earlier give-up. Two started() calls
    // bring the depth to 2, and a give-up made inside the inner wait still holds for the outer
    // one.
    if (m_depth++ == 0)
        m_gaveUp = false;
}

bool BusyWaitWindow::pause(db::BusyWaitReason reason, std::chrono::milliseconds elapsed,
                           std::chrono::milliseconds pause)
{
    // After a give-up, later pauses return at once without running events, until a new outermost
    // wait starts.
    if (m_gaveUp)
        return true;
    if (!m_box && elapsed.count() >= m_showAfterMs) {
        m_box = std::make_unique<TBusyWaitBox>(QApplication::activeWindow());
        // The box is the context object, so this connection ends with it. Rejecting merely hides
        // the box; ended() destroys it.
        QObject::connect(m_box.get(), &QDialog::rejected, m_box.get(), [this] {
            m_gaveUp = true;
            qCInfo(lcBusyWait) << "busy wait: given up";
        });
        m_box->setReason(reason);
        m_box->setElapsed(int(elapsed.count() / 1000));
        // The size has to be settled before the centring below, which subtracts half of the box
        // from the middle of the parent window, or of the primary screen when no window is active.
        m_box->adjustSize();
        const QWidget* over = m_box->parentWidget();
        const QRect area = over ? over->geometry()
                           : QApplication::primaryScreen()
                               ? QApplication::primaryScreen()->geometry()
                               : QRect();
        m_box->move(area.center() - m_box->rect().center());
        m_box->show();
        m_box->raise();
        m_box->activateWindow();
        qCInfo(lcBusyWait) << "busy wait box shown";
    } else if (m_box) {
        m_box->setReason(reason);
        // Whole seconds, cut off rather than rounded: 1900 ms shows as 1.
        m_box->setElapsed(int(elapsed.count() / 1000));
    }
    // The pause itself: the program's events go on meanwhile; a give-up ends it at once.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QMetaObject::Connection quit;
    if (m_box)
        quit = QObject::connect(m_box.get(), &QDialog::rejected, &loop, &QEventLoop::quit);
    // At least 1 ms, so a zero or negative pause still gives the loop a timer that ends it.
    timer.start(int(std::max<qint64>(1, pause.count())));
    // User input left out here is not dropped by Qt; it stays queued until a loop accepts it.
    loop.exec(m_box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(quit);
    return m_gaveUp;
}

void BusyWaitWindow::ended()
{
    // With nested waits the box stays up until the outermost one ends: depth 2 goes to 1 and
    // returns, then 1 goes to 0 and closes it.
    if (--m_depth > 0)
        return;
    m_depth = 0;
    if (m_box) {
        m_box->hide();
        m_box.reset();
        qCInfo(lcBusyWait) << "busy wait box closed";
    }
}

void InstallBusyWaitBox()
{
    // Static, because the observer is handed over by pointer and must outlive this call.
    static BusyWaitWindow window;
    db::setBusyWaitObserver(&window);
}

} // namespace tavrik::app::ui
