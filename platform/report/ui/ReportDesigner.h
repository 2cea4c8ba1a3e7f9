#pragma once

// The report designer: the template's pages, bands, objects, data sets and variables in a
// tree, the properties of the selected one in a table, a live preview of the first pages, and
// Save / Save As through a handler the application gives.

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportModel.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrik::db {
class Connection;
}

namespace tavrik::report {

class ReportPageView;

class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // Edits `report` in place; its queries run on `connection` for the preview (may be null).
    ReportDesigner(Report& report, db::Connection* connection, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Save (saveAs false) and Save As; it throws to report a failure. Without a handler the
    // designer writes the report's own file, and asks for a file for Save As.
    using SaveHandler = std::function<void(Report& report, bool saveAs)>;
    void setSaveHandler(SaveHandler h) { m_saveHandler = std::move(h); }

    // What the editor does, for code and tests. Names are those of pages, bands, objects,
    // data sets and variables.
    bool selectItem(const QString& name);
    QString selectedName() const;
    // Sets a property of the selected item as typing it into the table does; false (and the
    // reason in the status line) when the value does not fit or the item forbids the change.
    bool setItemProperty(const QString& property, const QString& text);
    ReportObject* addObject(ObjectKind kind);
    Band* addBand(BandType type);
    DataSetDef* addDataSet();
    Variable* addVariable();
    bool deleteSelected();
    bool moveSelectedBand(int delta);
    bool save();
    bool saveAs();

    bool isModified() const { return m_modified; }
    QString statusText() const;
    // Re-lays the preview now (it follows every change after a short pause anyway).
    void refreshPreview();
    const PreparedReport& previewReport() const;

    void reject() override;

private:
    enum class ItemKind
    {
        Page,
        Band,
        Object,
        DataSet,
        Variable,
        Folder
    };
    struct Selection
    {
        ItemKind kind = ItemKind::Folder;
        void* ptr = nullptr;
        int index = -1; // data set and variable
    };

    void buildUi();
    void rebuildTree();
    // The tree's text of an item (and whether it is hidden), and all texts brought up to date.
    QString labelOf(const Selection& s, bool* hidden) const;
    void refreshLabels();
    void fillProperties();
    PropertyHolder* currentHolder();
    bool editable(const PropertyDef& d) const;
    void commitProperty(const QString& property, const QString& text);
    void changed(bool structure);
    void setStatus(const QString& text, bool error);
    Selection selectionOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* findTreeItem(const std::function<bool(const Selection&)>& match) const;
    ReportPage* currentPage();
    Band* currentBand();
    bool validateForSave();
    bool runSave(bool saveAs);

    Report& m_report;
    db::Connection* m_conn;
    SaveHandler m_saveHandler;
    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_props = nullptr;
    ReportPageView* m_preview = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_previewTimer = nullptr;
    Selection m_sel;
    std::unique_ptr<PropertyHolder> m_holder; // for data sets and variables
    bool m_modified = false;
    bool m_filling = false;
};

} // namespace tavrik::report
