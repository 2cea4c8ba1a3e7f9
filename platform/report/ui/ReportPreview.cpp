/*
 * Shows a prepared report one page at a time in a scrollable widget and drives it from a toolbar
 * that navigates, zooms, finds, prints and exports. The page view owns the report, the current
 * page and the zoom, and the dialog reads them from it rather than keeping copies. Page moves go
 * through goToPage to the view, whose pageChanged signal brings the page box and the count up to
 * date. Find keeps its own position, the last hit, apart from the page on show.
 */
#include "platform/report/ui/ReportPreview.h"
#include "platform/win/ui/FileDialogs.h"

#include "common/Dialogs.h"
#include "platform/report/Render.h"
#include "platform/report/ReportError.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::report {

// ---- page view ----------------------------------------------------------------------------

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageView"));
    setBackgroundRole(QPalette::Dark);
}

// Starts again at the first page but keeps the zoom. It does not emit pageChanged, so whoever
// calls it must refresh its own navigation, as the dialog's constructor does.
void ReportPageView::setReport(PreparedReport r)
{
    m_report = std::move(r);
    m_page = 0;
    // -1 matches no page, so the next paint renders afresh even when the new report is on the same
    // page number and zoom as the old one.
    m_cachedPage = -1;
    m_highlightPage = -1;
    updateGeometry();
    resize(sizeHint());
    update();
}

// Clamps the index, so callers may pass one step beyond either end. The signal goes out only on a
// real change, which ends the loop between the view and the page box.
void ReportPageView::setPage(int index)
{
    // With no pages the upper bound below would be -1, under the lower bound, which std::clamp
    // does not allow.
    if (m_report.pages.empty())
        return;
    index = std::clamp(index, 0, pageCount() - 1);
    if (index == m_page)
        return;
    m_page = index;
    updateGeometry();
    resize(sizeHint());
    update();
    Q_EMIT pageChanged(index);
}

void ReportPageView::setZoom(double z)
{
    m_zoom = std::clamp(z, 0.1, 8.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

void ReportPageView::setHighlight(int page, const QRectF& rect)
{
    // A page of -1 never equals the current one, so nothing is drawn. A real highlight stays with
    // its page and shows again when the user comes back to it.
    m_highlightPage = rect.isEmpty() ? -1 : page;
    m_highlight = rect;
    update();
}

QSize ReportPageView::sizeHint() const
{
    if (m_report.pages.empty())
        return QSize(200, 200);
    // One page unit takes zoom logical pixels, plus a margin of 10 on each side: 800 x 1100 units
    // at zoom 1.25 give 1020 x 1395. paintEvent and findNext use the same offset of 10, so the
    // three must change together.
    const QSizeF s = m_report.pages[size_t(m_page)].size * m_zoom;
    return QSize(int(s.width()) + 20, int(s.height()) + 20);
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().dark());
    if (m_report.pages.empty())
        return;
    const double dpr = devicePixelRatioF();
    // Rendering a page is the costly part, so the image is kept until the page or the zoom
    // differs; scrolling and highlight changes only draw it again.
    if (m_cachedPage != m_page || m_cachedZoom != m_zoom) {
        // Rendered at device resolution and then marked with the ratio, so it stays sharp and
        // still covers the logical size: at zoom 1.5 and ratio 2 a unit gets 3 image pixels, shown
        // as 1.5 logical ones.
        m_cache = renderPageImage(m_report.pages[size_t(m_page)], kUnitsPerInch * m_zoom * dpr);
        m_cache.setDevicePixelRatio(dpr);
        m_cachedPage = m_page;
        m_cachedZoom = m_zoom;
    }
    p.drawImage(QPointF(10, 10), m_cache);
    // The highlight is kept in page units and painted over the cached image, so it follows the
    // zoom and can be moved without rendering the page again. The fill is translucent to leave the
    // text readable.
    if (m_highlightPage == m_page) {
        const QRectF r(10 + m_highlight.left() * m_zoom, 10 + m_highlight.top() * m_zoom,
                       m_highlight.width() * m_zoom, m_highlight.height() * m_zoom);
        p.fillRect(r, QColor(255, 220, 0, 90));
        p.setPen(QPen(QColor(230, 150, 0), 1));
        p.drawRect(r);
    }
}

// ---- preview window ---------------------------------------------------------------------

QString ReportPreview::titleOf(const PreparedReport& report)
{
    if (!report.title.trimmed().isEmpty())
        return report.title.trimmed();
    // Object names are compared without regard to case, and simplified() folds the line breaks of
    // a memo into single spaces, as a window title has one line.
    if (!report.pages.empty())
        for (const PreparedItem& it : report.pages.front().items)
            if (const PreparedText* t = it.text();
                t && it.objectName.compare(u"Title", Qt::CaseInsensitive) == 0 &&
                !t->text.trimmed().isEmpty())
                return t->text.simplified();
    return QStringLiteral("پيش نمايش");
}

ReportPreview::ReportPreview(PreparedReport report, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    // The title has to be read before the report is moved into the view further down.
    setWindowTitle(titleOf(report));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    layout->addWidget(bar);

    QAction* print = bar->addAction(QStringLiteral("چاپ"), this, &ReportPreview::print);
    print->setObjectName(QStringLiteral("actPrint"));
    print->setShortcut(QKeySequence::Print);
    auto* exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setText(QStringLiteral("ذخيره به صورت"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    for (ExportFormat f :
         {ExportFormat::Pdf, ExportFormat::Xml, ExportFormat::Html, ExportFormat::Xlsx,
          ExportFormat::Jpeg, ExportFormat::Png, ExportFormat::Tiff})
        exportMenu->addAction(exportFormatName(f), this, [this, f] { exportAsk(f); });
    exportButton->setMenu(exportMenu);
    bar->addWidget(exportButton);
    bar->addSeparator();

    // Both steps use the factor 1.25, so zooming in and then out returns to the same zoom, unless
    // setZoom stopped at a limit: from 8.0 one step out gives 6.4.
    bar->addAction(QStringLiteral("+"), this, [this] { m_view->setZoom(m_view->zoom() * 1.25); })
        ->setObjectName(QStringLiteral("actZoomIn"));
    bar->addAction(QStringLiteral("-"), this, [this] { m_view->setZoom(m_view->zoom() / 1.25); })
        ->setObjectName(QStringLiteral("actZoomOut"));
    bar->addAction(QStringLiteral("100%"), this, [this] { m_view->setZoom(1.0); })
        ->setObjectName(QStringLiteral("actZoom100"));
    bar->addAction(QStringLiteral("عرض صفحه"), this,
                   [this] {
                       if (m_view->pageCount() == 0)
                           return;
                       // 24 is the view's two margins of 10 and 4 to spare, which avoids a
                       // horizontal scroll bar: a viewport of 1024 and a page 800 wide give zoom
                       // 1.25 and a view 1020 wide.
                       const double w = m_view->report().pages[size_t(m_view->page())].size.width();
                       m_view->setZoom((m_scroll->viewport()->width() - 24) / w);
                   })
        ->setObjectName(QStringLiteral("actZoomWidth"));
    bar->addSeparator();

    bar->addAction(QStringLiteral("|<"), this, [this] { goToPage(0); })
        ->setObjectName(QStringLiteral("actFirst"));
    bar->addAction(QStringLiteral("<"), this, [this] { goToPage(m_view->page() - 1); })
        ->setObjectName(QStringLiteral("actPrior"));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("edPage"));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(bar);
    bar->addWidget(m_pageCount);
    bar->addAction(QStringLiteral(">"), this, [this] { goToPage(m_view->page() + 1); })
        ->setObjectName(QStringLiteral("actNext"));
    bar->addAction(QStringLiteral(">|"), this, [this] { goToPage(m_view->pageCount() - 1); })
        ->setObjectName(QStringLiteral("actLast"));
    bar->addSeparator();

    m_find = new QLineEdit(bar);
    m_find->setObjectName(QStringLiteral("edFind"));
    m_find->setPlaceholderText(QStringLiteral("جستجو"));
    m_find->setMaximumWidth(180);
    bar->addWidget(m_find);
    auto findAction = [this] {
        if (!findNext(m_find->text()))
            ShowInfoMessage(QStringLiteral("متن مورد نظر يافت نشد"));
    };
    bar->addAction(QStringLiteral("جستجو"), this, findAction)
        ->setObjectName(QStringLiteral("actFind"));
    connect(m_find, &QLineEdit::returnPressed, this, findAction);
    bar->addSeparator();
    bar->addAction(QStringLiteral("بستن  Esc"), this, &QDialog::reject)
        ->setObjectName(QStringLiteral("actClose"));

    m_view = new ReportPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The scroll area takes ownership of the view. It is not set to resize its widget, so the view
    // has to resize itself whenever its page or zoom changes.
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);
    m_view->setReport(std::move(report));

    // The box counts pages from 1, the view from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { goToPage(v - 1); });
    connect(m_view, &ReportPageView::pageChanged, this, [this](int) { updateNavigation(); });
    updateNavigation();
}

void ReportPreview::done(int r)
{
    // Taken before the dialog closes, and held weakly because a slot run by the closing may delete
    // that window.
    const QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    QDialog::done(r);
    if (owner && owner->isVisible())
        owner->activateWindow();
}

void ReportPreview::updateNavigation()
{
    // Without the blocker, setRange and setValue would emit valueChanged and call goToPage from
    // inside the update. The range is set first because setValue is clamped to it; an empty report
    // still gets the range 1 to 1.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, std::max(1, m_view->pageCount()));
    m_pageBox->setValue(m_view->page() + 1);
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(m_view->pageCount()));
}

void ReportPreview::goToPage(int index)
{
    m_view->setPage(index);
    // setPage emits nothing when the page stays the same, so the box is brought back in step here
    // as well.
    updateNavigation();
}

bool ReportPreview::findNext(const QString& text)
{
    const auto& pages = m_view->report().pages;
    // An empty text leaves the last hit and its highlight alone. The check for pages also protects
    // the modulo below from a zero divisor.
    if (text.isEmpty() || pages.empty())
        return false;
    // Search from the item after the last hit, wrapping around once.
    const int total = int(pages.size());
    // The extra step returns to the starting page, this time from item 0. With 3 pages and the
    // last hit at page 2, item 4, the order is page 2 from item 5, page 0, page 1, then all of
    // page 2, so a sole match is found again.
    for (int step = 0; step <= total; ++step) {
        const int pi = (m_findPage + step) % total;
        const auto& items = pages[size_t(pi)].items;
        const int from = step == 0 ? m_findItem + 1 : 0;
        for (int i = from; i < int(items.size()); ++i) {
            const PreparedText* t = items[size_t(i)].text();
            if (t && t->text.contains(text, Qt::CaseInsensitive)) {
                m_findPage = pi;
                m_findItem = i;
                goToPage(pi);
                m_view->setHighlight(pi, items[size_t(i)].rect);
                const QRectF r = items[size_t(i)].rect;
                // Has to follow goToPage, as the view must already have the size of the hit's page
                // for the position to be reachable.
                m_scroll->ensureVisible(int(10 + r.center().x() * m_view->zoom()),
                                        int(10 + r.center().y() * m_view->zoom()), 50, 50);
                return true;
            }
        }
        if (step == total)
            break;
    }
    // After a miss the next search begins at the top of the report.
    m_findPage = 0;
    m_findItem = -1;
    m_view->setHighlight(-1, QRectF());
    return false;
}

// Only a ReportError becomes a message; other exceptions pass on to the caller.
bool ReportPreview::exportTo(ExportFormat format, const QString& fileName)
{
    try {
        exportReport(m_view->report(), format, fileName);
        return true;
    } catch (const ReportError& e) {
        ShowInfoMessage(e.message());
        return false;
    }
}

void ReportPreview::exportAsk(ExportFormat f)
{
    const QString suffix = exportFormatSuffix(f);
    const QString name =
        win::ui::GetSaveFileName(this, exportFormatName(f), m_view->report().name + u'.' + suffix,
                                 QStringLiteral("%1 (*.%2)").arg(exportFormatName(f), suffix));
    if (!name.isEmpty())
        exportTo(f, name);
}

void ReportPreview::print()
{
    // Works on a copy, so forcing the dialog and the parent does not alter the stored request.
    PrintRequest r = m_printRequest;
    r.showDialog = true;
    r.parent = this;
    const PrintOutcome o = printReport(m_view->report(), r);
    // Cancelling is the user's choice and stays silent. The handler below hears only of prints
    // that went through.
    if (!o.printed && !o.cancelled)
        ShowInfoMessage(QStringLiteral("پروسه چاپ به درستي انجام نشد"));
    if (m_onPrinted && o.printed)
        m_onPrinted(o);
}

ReportPreview* ReportPreview::showReport(PreparedReport report, QWidget* mainWindow,
                                         const PrintRequest& print,
                                         std::function<void(const PrintOutcome&)> onPrinted)
{
    // Over the window that asked: a modal dialog blocks every window but those above it, so
    // a preview under the main window would be frozen behind a modal list.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    if (!owner)
        owner = mainWindow;
    auto* pv = new ReportPreview(std::move(report), owner);
    pv->setAttribute(Qt::WA_DeleteOnClose);
    pv->setWindowModality(Qt::ApplicationModal);
    pv->setPrintRequest(print);
    pv->setPrintHandler(std::move(onPrinted));
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // At most 1000 x 760, with 40 pixels left free on small screens: 1024 x 768 available gives
    // 984 x 728.
    const QSize size(std::min(1000, avail.width() - 40), std::min(760, avail.height() - 40));
    pv->resize(size);
    pv->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
    pv->show();
    pv->raise();
    pv->activateWindow();
    // Lets the arrow and page keys scroll the page at once instead of going to a toolbar field.
    pv->m_scroll->setFocus();
    return pv;
}

} // namespace tavrik::report
