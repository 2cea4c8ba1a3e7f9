#pragma once

// The preview of a prepared report: pages at a zoom, page navigation, find, print and export.

#include "platform/report/Export.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ui/ReportPrinter.h"

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace tavrik::report {

// One page of a prepared report, drawn at a zoom.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);

    void setReport(PreparedReport r);
    const PreparedReport& report() const { return m_report; }
    int pageCount() const { return int(m_report.pages.size()); }
    int page() const { return m_page; }
    void setPage(int index);
    double zoom() const { return m_zoom; }
    void setZoom(double z);
    // A rectangle of a page drawn marked (a find result); an empty rect clears it.
    void setHighlight(int page, const QRectF& rect);
    QSize sizeHint() const override;

Q_SIGNALS:
    void pageChanged(int index);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    int m_highlightPage = -1;
    QRectF m_highlight;
    QImage m_cache;
    int m_cachedPage = -1;
    double m_cachedZoom = 0;
};

// The preview is a dialog over the window that asked for it: modal, so that a preview asked
// for from a modal window (a list, a detail) takes the keys and the clicks, and Esc closes it.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(PreparedReport report, QWidget* parent = nullptr);

    // The window title: the report's title, else the text of its memo "Title" on the first
    // page, else "پيش نمايش".
    static QString titleOf(const PreparedReport& report);

    // What the print button asks for (the dialog is always shown from the preview), and who
    // hears about each print.
    void setPrintRequest(const PrintRequest& r) { m_printRequest = r; }
    void setPrintHandler(std::function<void(const PrintOutcome&)> h) { m_onPrinted = std::move(h); }

    ReportPageView* pageView() const { return m_view; }
    void goToPage(int index);
    // Finds the next text holding `text` after the last one found; marks it and shows its
    // page. False when there is none.
    bool findNext(const QString& text);
    // Writes the report; a failure shows its reason. Answers whether it was written.
    bool exportTo(ExportFormat format, const QString& fileName);
    void print();

    // Shows a preview of the report, modal over the active window (the active modal dialog
    // when there is one, else `mainWindow`), and returns at once; the preview frees itself
    // when it closes.
    static ReportPreview* showReport(PreparedReport report, QWidget* mainWindow,
                                     const PrintRequest& print = {},
                                     std::function<void(const PrintOutcome&)> onPrinted = {});

    // Closing gives the keyboard back to the window beneath, with or without a window manager.
    void done(int r) override;

private:
    void updateNavigation();
    void exportAsk(ExportFormat f);

    ReportPageView* m_view;
    QScrollArea* m_scroll;
    QSpinBox* m_pageBox;
    QLabel* m_pageCount;
    QLineEdit* m_find;
    PrintRequest m_printRequest;
    std::function<void(const PrintOutcome&)> m_onPrinted;
    int m_findPage = 0;
    int m_findItem = -1;
};

} // namespace tavrik::report
