#pragma once

// TFSelectReport: the variant chooser. Lists a base report with its variants and the
// installed printers; shown only when the base report has variants.

#include "app/report/ReportStore.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tavrik::db {
class Connection;
}

namespace tavrik::app {

class TFSelectReport : public QDialog
{
    Q_OBJECT
public:
    explicit TFSelectReport(QWidget* owner = nullptr);

    // Finds the base report and its variants; shows the window modally only when there is a
    // choice (the result is then the dialog's).
    void Init(db::Connection& master, int coId, const QString& RepName);
    // Whether Init showed the window.
    bool wasShown() const { return m_shown; }

    qint64 MasterRepId = 0;
    QString ReportName;
    QString PrinterName; // the printer list's text when chosen, else empty

    // Applies the grid style sheet of the options to the window's grids (set by the
    // application when it has one).
    static inline std::function<void(QWidget*)> ApplyGridStyle;
    // The printers the list offers, and the one it starts on (the system's by default).
    static inline std::function<QStringList()> Printers;
    static inline std::function<QString()> DefaultPrinter;

    QTableWidget* grid() const { return m_grid; }
    QComboBox* printerList() const { return m_printers; }

    void Choose();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QTableWidget* m_grid;
    QComboBox* m_printers;
    QList<RepItemRow> m_rows;
    bool m_shown = false;
};

} // namespace tavrik::app
