#pragma once

// The models dialog of a document line (with the model quantity dialog TFSelectModel) and the
// colours dialog of one model row (TFFactorColor): the line's quantity split among the models
// of its goods in its warehouse, and a model row's quantity among the model's colours.

#include "documents/ui/TrackingDialog.h"

class QLineEdit;
class QTreeWidget;

namespace tavrik::documents::ui {

class TFFactorColor : public TrackingDialog
{
    Q_OBJECT
public:
    TFFactorColor(QWidget* owner, db::Connection& year);

    qint64 ModelRowID = 0;
    QString Selected_MCode, LModelName;

    QLineEdit *cxTextEdit1 = nullptr, *cxTextEdit2 = nullptr;
    QTableWidget* TvExisting = nullptr;
    QLabel *EdRequestLabel = nullptr, *EdSelected = nullptr;
    QPushButton *BtnNewColor = nullptr, *BtnAssignColor = nullptr;

    void PickColor();
    // The colours of models window (right F_ModelColor); the model's colours read again after.
    void AssignColorClick();
    // A new colour (create right of F_Color), given to this model when the user says so.
    void NewColorClick();

protected:
    Quantity refresh() override;
    QString leaveQuestion() const override { return TrackingTexts::ColorLeaveQuestion; }
    void editRow() override;
    void deleteRow() override;
    void activate() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool askQuantity(const TrackingStore::ColorRow& c, Quantity current, Quantity open,
                     Quantity& q);
    bool showExisting(const QString& cCode);
    QList<TrackingStore::ColorRow> m_existing, m_rowsData;
};

class TFSelectModel : public QDialog
{
    Q_OBJECT
public:
    TFSelectModel(QWidget* owner, TrackingDialog& models, const TrackingStore::ModelRow& model);

    qint64 TmpModelRowId = 0;
    bool Correct_Selected_Color = false;
    QLabel *Label4 = nullptr, *Label2 = nullptr, *Label12 = nullptr, *Label6 = nullptr;
    QLineEdit* CxQuantity = nullptr;
    QPushButton* ColourSection = nullptr;

    Quantity quantity() const;
    bool ValidateModelQuantity();
    void OpenColours();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TrackingDialog& m_models;
    TrackingStore::ModelRow m_model;
};

class TFFactorModel : public TrackingDialog
{
    Q_OBJECT
public:
    TFFactorModel(QWidget* owner, db::Connection& year);

    QLineEdit *cxTextEdit1 = nullptr, *cxTextEdit2 = nullptr;
    QTableWidget* TvExisting = nullptr;
    QTreeWidget* TvSelected = nullptr;
    QLabel *EdRequestLabel = nullptr, *EdSelected = nullptr;
    QPushButton *BtnAssignModel = nullptr, *BtnNewModel = nullptr;

    void PickModel();
    // The models window of the goods (right F_KalaModel); the goods' models read again after.
    void AssignModelClick();
    // A new model (create right of F_Model) under the goods' maker, given to the goods when the
    // user says so.
    void NewModelClick();

protected:
    Quantity refresh() override;
    QString leaveQuestion() const override { return TrackingTexts::ModelLeaveQuestion; }
    void editRow() override;
    void deleteRow() override;
    void activate() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void openQuantity(const TrackingStore::ModelRow& model, const TrackingStore::ModelRow* onLine);
    // Puts the cursor of the existing models on the code and the focus there; false when absent.
    bool showExisting(const QString& mCode);
    QList<TrackingStore::ModelRow> m_existing, m_rowsData;
};

} // namespace tavrik::documents::ui
