#pragma once

// TFSearchFactor: finds an issued retail invoice by its sequence number, typed or chosen from
// the list of a date range and a party. The caller reads Edit1 after OK.

#include "database/procedures/shared_lists.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tavrik::retail::ui {

class TFSearchFactor : public QDialog
{
    Q_OBJECT
public:
    TFSearchFactor(QWidget* owner, db::Connection& server);

    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QWidget* PanelSearch = nullptr;
    QLineEdit* Az_date = nullptr;
    QLineEdit* Ta_Date = nullptr;
    QLineEdit* BE_GCode = nullptr;
    QLineEdit* Cx_GName = nullptr;
    QPushButton* BtnParty = nullptr;
    QPushButton* BtnCompute = nullptr;
    QPushButton* BtnFilter = nullptr;
    QTableWidget* MSRep = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // The account-party picker (persons): the chosen account code and name, nullopt on cancel;
    // an empty code means nothing was selected. By default the account-party picker
    // registered as "TFSelectTarafHesab", on the debtors' heading.
    std::function<std::optional<std::pair<QString, QString>>(QWidget* owner)> pickParty;

    void Compute();
    void FilterReset();
    void Confirm();
    const QList<database::RepFactorRow>& rows() const { return m_rows; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void partyClick();

    db::Connection& m_server;
    QList<database::RepFactorRow> m_rows;
};

namespace SearchFactorTexts {
inline const QString Caption = QStringLiteral("انتخاب فاکتور");
inline const QString NoParties =
    QStringLiteral("لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد نماييد");
inline const QString EmptyDate = QStringLiteral("1300/00/00");
} // namespace SearchFactorTexts

} // namespace tavrik::retail::ui
