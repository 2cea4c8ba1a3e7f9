#pragma once

// TFGuys_NE: the person editor. Every field of the person record on its pages, the checks
// before a save (CheckGuyFields of persons/GuyEditorRules.h), the fill from personnel or a
// shareholder (F6), the region finder, the club page with its random passwords, the tax page
// and the advertising groups. Single creation and editing close with OK and the caller saves;
// continuous creation saves each person itself and clears for the next.

#include "persons/GuyEditorRules.h"
#include "persons/GuyRecord.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace tavrik::ui {
class GridView;
class NumberEdit;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::persons::ui {

class TFGuys_NE : public QDialog
{
    Q_OBJECT
public:
    TFGuys_NE(QWidget* owner, db::Connection& c);

    bool CreateGuysContinuous = false;
    // The personnel member or shareholder whose data filled the editor.
    QString GuySourceKind, GuySourceCode;
    // The persons the user may see, which the duplicate checks read ("ALL" or codes).
    QString Visibility = QStringLiteral("ALL");

    // Page "CREATE" (a new person) or "MOD" (a change).
    void SetMode(bool creating);
    bool creating() const;
    // Loads the person for a change (the load of the persons list's current row).
    bool LoadGuy(const QString& code);

    GuyFields Fields() const;
    bool CheckGuyFields();
    // Continuous creation's save; on success the editor clears for the next person.
    bool SaveNewGuy();
    void ClearForNextGuy();
    QString GetNextGuyCode();
    void ArrangeTabOrder();
    void ConfirmClick();
    // F6 / the header: fill from a personnel member or shareholder through the picker.
    void FillFromOtherRecord();
    // F5 / the header: a new typed person.
    void NewTypedGuy();
    void ChooseRegion();
    void ClubTicked(bool ticked);
    void EconomicCodeInquiry();
    // The club page: the recommender picker drawn over the dialog, and the member's card.
    void OpenRecommenderPicker();
    void SelectRecommender();
    void CloseRecommenderPicker();
    void PrintClubCardClick();

    // Controls, by the names callers and tests find them.
    QStackedWidget* Not_Serch = nullptr;
    QLineEdit* EdGCode = nullptr;
    QLineEdit* T_CODE = nullptr;
    QLineEdit* EdGName = nullptr;
    QListWidget* RzTabbedListBox1 = nullptr;
    QRadioButton* KindWholesale = nullptr;
    QRadioButton* KindRetail = nullptr;
    QCheckBox* cxCheckBox2 = nullptr;
    tavrik::ui::NumberEdit* EdMandeh = nullptr;
    QListWidget* RzListBox1 = nullptr;
    tavrik::ui::NumberEdit* EdEtebar = nullptr;
    QRadioButton* ActiveNo = nullptr;
    QRadioButton* ActiveYes = nullptr;
    QTabWidget* Tabs = nullptr;
    QLineEdit *Ed_Office_Name = nullptr, *EdMobile = nullptr, *EdHomeTel = nullptr,
              *EdAddress = nullptr, *EdPostalCode = nullptr, *EdFax = nullptr;
    QComboBox* L_Group = nullptr;
    QLineEdit *L_Region = nullptr, *L_RegionName = nullptr;
    QPushButton *BtnRegion = nullptr, *BtnNoRegion = nullptr;
    QComboBox* Co_Personel = nullptr;
    QLineEdit* Cx_PCode = nullptr;
    QLineEdit *GName = nullptr, *GTel = nullptr, *GMobile = nullptr, *GAddr = nullptr,
              *GDesc = nullptr;
    QCheckBox* Ch_Loyalty = nullptr;
    QWidget* Panel2 = nullptr;
    QLineEdit *CX_RFIDCode = nullptr, *cx_LoyaltySitePass = nullptr, *cx_RFIDPass = nullptr,
              *Cx_SMSNumber = nullptr, *Cx_RecommenderID = nullptr, *Cx_LName = nullptr,
              *cx_LoyaltyScore = nullptr;
    QPushButton* BtnReveal = nullptr;
    QPushButton* BtnRecommender = nullptr; // "+"
    QPushButton* SpeedButton2 = nullptr;   // the club card's print
    QFrame* PGuys = nullptr;
    QLineEdit *EdPGName = nullptr, *EdPGCode = nullptr;
    tavrik::ui::GridView* PGrid = nullptr;
    QPushButton *BtnPSelect = nullptr, *BtnPBack = nullptr;
    QComboBox *Cx_Kind = nullptr, *Cx_Type = nullptr, *Cx_Ostan = nullptr, *Cx_City = nullptr;
    QLineEdit *Cx_PreCode = nullptr, *EdTaxCode = nullptr, *EdMeliCode = nullptr;
    QPushButton* BtnInquiry = nullptr;
    QTableWidget* Grid2 = nullptr;
    QPlainTextEdit* EdMemo = nullptr;
    QLineEdit *EdMail = nullptr, *EdWWW = nullptr, *Ed_Print_Title = nullptr;
    QPushButton* BitBtn2 = nullptr; // confirm
    QPushButton* BitBtn1 = nullptr; // cancel
    // Values the editor keeps but does not show (company phones and address).
    QString OfficeTel1, OfficeTel2, OfficeAdd;

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void buildRecommenderPicker();
    void centrePicker();
    void loadLists();
    void reloadCities();
    void applyCheck(const GuyCheck& r);
    void focusTo(QWidget* w, bool select = false);
    void setGroupTicks(const QList<int>& ids);
    QList<int> tickedGroups() const;

    db::Connection& m_conn;
    int NumOfKeyUp = 0;
    bool m_shownOnce = false;
    Currency m_score;
    tavrik::ui::PagedTableModel* m_pickModel = nullptr;
    QList<QWidget*> m_disabledByPicker;
    // The stored club passwords of the person being changed, kept unless new ones are typed.
    QString m_keptRfidPass, m_keptSitePass;
};

} // namespace tavrik::persons::ui
