#pragma once

// TF_AnbarPart_NE: the name of a new or renamed section (page TB_Section) or shelf (page
// TB_Part, with the section it belongs to). OK (1) after the checks of the active page's save,
// Cancel (2) from the cancel buttons, Abort (3) from Esc, which asks first when a name is typed.

#include "goods/warehouses/WarehouseParts.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tavrik::goods::ui {

class TF_AnbarPart_NE : public QDialog
{
    Q_OBJECT
public:
    TF_AnbarPart_NE(QWidget* owner, db::Connection& c, const QString& warehouse,
                    const QString& warehouseName);

    qint64 ParentId = 0;

    QLineEdit* EdAnbarName = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QWidget* TB_Section = nullptr;
    QWidget* TB_Part = nullptr;
    QLineEdit* EdSection = nullptr;
    QComboBox* CbSection = nullptr; // the shelf's section: the warehouse's sections
    QLineEdit* EdPart = nullptr;
    QPushButton* BtnSaveSection = nullptr;
    QPushButton* BtnCancelSection = nullptr;
    QPushButton* BtnSavePart = nullptr;
    QPushButton* BtnCancelPart = nullptr;

    // The section page, its name filled in.
    void ShowSectionPage(const QString& name = {});
    // The shelf page with a proposed section (none when `section` is no section of the
    // warehouse) and a name; a disabled section box for a rename.
    void ShowPartPage(std::optional<qint64> section, const QString& name = {},
                      bool sectionEnabled = true);
    bool OnPartPage() const;
    // The name of the active page, as typed.
    QString TypedName() const;
    std::optional<qint64> ChosenSection() const;

    void SaveClick();
    void reject() override; // Esc

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    db::Connection& m_conn;
    QString m_warehouse;
};

} // namespace tavrik::goods::ui
