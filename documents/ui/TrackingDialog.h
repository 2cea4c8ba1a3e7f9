#pragma once

// What the tracking dialogs share: the line and the document's context they are handed, the
// requested quantity and the tracked total, the grid of the line's rows with F4 (edit), F3
// (delete) and Enter (to the OK button), Esc running the OK path, and the OK path itself
// (complete closes with OK, otherwise the dialog's question decides).
//
// A caller that makes the dialog by class name hands the calling contract as app::TrackingArgs
// (the registered factory gives it to setArgs before the dialog is shown).

#include "app/ui/WindowArgs.h"
#include "documents/Tracking.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrik::documents::ui {

class TrackingDialog : public QDialog
{
    Q_OBJECT
public:
    TrackingDialog(QWidget* owner, db::Connection& year);
    ~TrackingDialog() override;

    // The calling contract, set by the caller before the dialog is shown.
    qint64 TmpFactorId = 0;
    qint64 TmpDetailRowID = 0;
    QString Selected_ACode, Selected_KCode;
    QString LAnbarName, LKalaName;
    Quantity EdRequest;
    bool pointFlag = false;
    TrackingContext context;

    TrackingStore& store();
    // The OK path of the OK button and Esc.
    void OkPath();

protected:
    // Re-reads what the dialog shows; answers the tracked total.
    virtual Quantity refresh() = 0;
    virtual QString leaveQuestion() const = 0;
    virtual void editRow() {}
    virtual void deleteRow() {}
    // Called once, when first shown, after the contract is read.
    virtual void activate();

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override; // Esc: the OK path, never a cancel

    // Makes the grid of the line's rows with its header sections (edit, delete).
    QTableWidget* makeRowsGrid(const QStringList& headers, const QString& editSection,
                               const QString& deleteSection);
    // The quantity with the line's decimals.
    QString quantityText(Quantity q) const;

public:
    // The contract of a caller by class name; the page it asks for is the subclass's to read.
    void setArgs(const app::TrackingArgs& a);

protected:
    app::TrackingArgs::Page m_requestedPage = app::TrackingArgs::Page::Default;

    db::Connection& m_year;
    std::unique_ptr<TrackingStore> m_store;
    QTableWidget* m_rows = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_activated = false;
};

// A quantity typed in a number box (Western, Persian or Arabic-Indic digits); zero for none.
Quantity TypedQuantity(const QString& text);

} // namespace tavrik::documents::ui
