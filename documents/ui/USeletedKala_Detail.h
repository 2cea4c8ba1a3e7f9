#pragma once

// "جزييات کالا": shows, read only, what stands behind one line of a document: its models with
// the colours of each model under it (a two-level tree), its batches, its serials, or the five
// property values of its goods. It reads a document under entry (the working tables), an
// issued warehouse issue or receipt, or the goods' opening-stock receipt.

#include "app/ui/WindowArgs.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

namespace tavrik::documents::ui {

enum SKD_Kind
{
    SKD_TmpModel = 0,
    SKD_TmpExp,
    SKD_TmpSerial,
    SKD_PerExp_Havaleh,
    SKD_PerModel_Havaleh,
    SKD_PerSerial_Havaleh,
    SKD_PerExp_Resid,
    SKD_PerModel_Resid,
    SKD_PerSerial_Resid,
    SKD_By_Model_Resid,
    SKD_By_Exp_Resid,
    SKD_By_Serial_Resid
};
// The kind named "SKD_TmpExp" ...; -1 for no such name.
int SkdKindOfName(const QString& name);

class TFSeletedKala_Detail : public QDialog
{
    Q_OBJECT
public:
    // What an opener by class name shows, read when the dialog is first shown unless a detail
    // was already loaded.
    void setArgs(const app::LineDetailArgs& a) { m_args = a; }
    TFSeletedKala_Detail(QWidget* owner, db::Connection& year);

    int SKD_FormKind = SKD_TmpModel;

    QLineEdit *LbKalaName = nullptr, *LbAnbarName = nullptr, *LbKalaQty = nullptr;
    QLabel* TitleLabel = nullptr;
    QStackedWidget* Pages = nullptr;
    QTreeWidget* TvModel = nullptr; // models, each with its colours
    QTableWidget *TvExp = nullptr, *TvSerial = nullptr;
    QLabel* LProp[5] = {};
    QLineEdit* TProp[5] = {};
    QPushButton* dxButton1 = nullptr;

    void ShowKalaDetail(qint64 KalaRowId, qint64 HeaderId);
    void ShowKalaDetail_BYM(const QString& KalaCode, qint64 KalaRowId);
    void ShowKalaPropertise(const QString& KalaCode);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void loadModels(const QString& modelSql, const QString& colourSql, qint64 header, qint64 row,
                    const QString& code);
    void loadTable(QTableWidget* t, const QString& sql, const QStringList& fields, qint64 header,
                   qint64 row, const QString& code);
    // A caller by class name sets properties; they are read when the window is first shown.
    void readCallerProperties();

    db::Connection& m_year;
    bool m_loaded = false;
    app::LineDetailArgs m_args;
};

} // namespace tavrik::documents::ui
