/*
 * Runs the entry dialog for a goods group or section: it takes a name, a parent group and a
 * picture, and checks the entry before it closes. The opener has to set FormType, Renaming and any
 * preset group before the dialog shows, because showEvent picks captions and focus from them. The
 * OK button and Ctrl+S both end in Btn_OkClick, which keeps the dialog open until the entry
 * passes. A proposed group code goes from ProposeCode through NewGCode to the check made at OK.
 */
#include "goods/ui/master/UGroupItem_NE.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/master/GoodsGroups.h"
#include "goods/ui/master/MasterDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

namespace GroupTexts = master::GroupTexts;

TFGroupItem_NE::TFGroupItem_NE(QWidget* AOwner, db::Connection& connection)
    : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FGroupItem_NE"));
    setWindowTitle(GroupTexts::DialogCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    Lbl_Title = new QLabel(this);
    Lbl_Title->setObjectName(QStringLiteral("Lbl_Title"));
    QFont f = Lbl_Title->font();
    f.setBold(true);
    Lbl_Title->setFont(f);
    lay->addWidget(Lbl_Title);
    auto* grid = new QGridLayout;
    lay->addLayout(grid);
    Lbl_Group = new QLabel(GroupTexts::GroupNameLabel, this);
    Lbl_Group->setObjectName(QStringLiteral("Lbl_Group"));
    grid->addWidget(Lbl_Group, 0, 0);
    LookupGroup = new QComboBox(this);
    LookupGroup->setObjectName(QStringLiteral("LookupGroup"));
    LookupGroup->setMinimumWidth(260);
    grid->addWidget(LookupGroup, 0, 1);
    Lbl_Name = new QLabel(GroupTexts::GroupNameLabel, this);
    Lbl_Name->setObjectName(QStringLiteral("Lbl_Name"));
    // QLabel has no clicked signal, so the Ctrl+click on the caption is caught in eventFilter.
    Lbl_Name->installEventFilter(this);
    grid->addWidget(Lbl_Name, 1, 0);
    cxGIName = tavrik::ui::MakeTextBox(this, "cxGIName", 50);
    grid->addWidget(cxGIName, 1, 1);
    Lbl_Note = new QLabel(this);
    Lbl_Note->setObjectName(QStringLiteral("Lbl_Note"));
    lay->addWidget(Lbl_Note);

    auto* picRow = new QHBoxLayout;
    picRow->addWidget(new QLabel(GroupTexts::PictureLabel, this));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 72);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    picRow->addWidget(Image1);
    Btn_SelectPic = tavrik::ui::MakeButton(this, "Btn_SelectPic", QStringLiteral("انتخاب تصوير"));
    Btn_DelPic = tavrik::ui::MakeButton(this, "Btn_DelPic", QStringLiteral("حذف تصوير"));
    picRow->addWidget(Btn_SelectPic);
    picRow->addWidget(Btn_DelPic);
    picRow->addStretch();
    lay->addLayout(picRow);

    auto* buttons = new QHBoxLayout;
    Btn_Ok = tavrik::ui::MakeButton(this, "Btn_Ok", QStringLiteral("تاييد    Ctrl+S"));
    Btn_Cancel = tavrik::ui::MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف    Esc"));
    buttons->addStretch();
    buttons->addWidget(Btn_Ok);
    buttons->addWidget(Btn_Cancel);
    lay->addLayout(buttons);

    // The group list: level-1 rows (at most 100).
    if (m_conn.isOpen())
        for (const master::GroupRow& g : master::ReadGroups(m_conn))
            LookupGroup->addItem(g.name, g.code);
    // A combo box makes the first item added to it current. Without this reset, groupCode() would
    // return the first group although the user chose none.
    LookupGroup->setCurrentIndex(-1);

    connect(Btn_Ok, &QPushButton::clicked, this, &TFGroupItem_NE::Btn_OkClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Btn_SelectPic, &QPushButton::clicked, this, &TFGroupItem_NE::SelectPictureClick);
    connect(Btn_DelPic, &QPushButton::clicked, this, &TFGroupItem_NE::DeletePictureClick);
    // A combo box tells an arrow key as "activated" too: only a choice in the drop-down moves on.
    connect(LookupGroup->view(), &QAbstractItemView::activated, this, [this] {
        // Put off to the next turn of the event loop, so that the drop-down has closed and the
        // combo box has its new index before groupCode() is read and the focus moves.
        QTimer::singleShot(0, this, [this] {
            if (!groupCode().isEmpty())
                cxGIName->setFocus();
        });
    });
    // These two filters let eventFilter see Enter before the combo box and the name box do.
    LookupGroup->installEventFilter(this);
    cxGIName->installEventFilter(this);
}

QString TFGroupItem_NE::groupCode() const
{
    // Index -1 means no choice and gives a null string, which callers test with isEmpty().
    return LookupGroup->currentIndex() < 0 ? QString() : LookupGroup->currentData().toString();
}

void TFGroupItem_NE::setGroupCode(const QString& code)
{
    // findData gives -1 for a code not in the list, so an unknown code clears the choice instead
    // of keeping the earlier one.
    LookupGroup->setCurrentIndex(LookupGroup->findData(code));
}

QString TFGroupItem_NE::name() const
{
    return cxGIName->text().trimmed();
}

void TFGroupItem_NE::setPicture(const master::GoodsPicture& p)
{
    m_picture = p;
    showPicture();
}

// Draws m_picture scaled into the fixed 96 x 72 label with its proportions kept: a 960 x 360
// picture becomes 96 x 36. Bytes that QPixmap can't decode leave the label blank, but m_picture
// still holds them and picture() still returns them.
void TFGroupItem_NE::showPicture()
{
    QPixmap px;
    if (!m_picture.isNull() && px.loadFromData(m_picture.bytes))
        Image1->setPixmap(px.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Image1->clear();
}

void TFGroupItem_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The captions are set here and not in the constructor, since the opener can set FormType only
    // once the dialog exists.
    if (FormType == ft_NewGroup) {
        Lbl_Name->setText(GroupTexts::GroupNameLabel);
        Lbl_Note->setText(GroupTexts::GroupNote);
        Lbl_Title->setText(GroupTexts::GroupTitle);
        // The group picker is hidden; the captions and the name move up.
        LookupGroup->hide();
        Lbl_Group->hide();
        cxGIName->setFocus();
    } else {
        Lbl_Note->setText(GroupTexts::SectionNote);
        Lbl_Name->setText(GroupTexts::SectionNameLabel);
        Lbl_Title->setText(GroupTexts::SectionTitle);
        // An opener that presets the group or disables the picker gets the focus on the name, with
        // its text selected so that typing replaces it. The drop-down opens by itself just when a
        // group still has to be chosen.
        if (LookupGroup->isEnabled() && groupCode().isEmpty()) {
            LookupGroup->setFocus();
            LookupGroup->showPopup();
        } else {
            cxGIName->setFocus();
            cxGIName->selectAll();
        }
    }
}

void TFGroupItem_NE::ProposeCode()
{
    // A code can be proposed for a new group only; sections and renamed rows leave here, whether
    // the call came from the click or from Ctrl+P.
    if (FormType != ft_NewGroup || Renaming)
        return;
    QString typed;
    if (!InputTextBox({}, GroupTexts::ProposalCaption, GroupTexts::ProposalPrompt, QString(),
                      typed))
        return;
    int code = 0;
    // An empty refusal means the text was accepted and code holds its number. On a refusal
    // NewGCode keeps its earlier value, so a proposal accepted before stays in force.
    const QString refusal = master::CheckGroupCodeProposal(typed, &code);
    if (!refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        return;
    }
    // Pads to at least two digits: 7 becomes "07" and 42 stays "42".
    NewGCode = QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
    Lbl_Name->setText(QString(GroupTexts::ProposalShown).replace(QStringLiteral("%s"), NewGCode));
    cxGIName->setFocus();
}

void TFGroupItem_NE::Btn_OkClick()
{
    // Each failed check shows its message, puts the focus on the control to correct and returns
    // without done(), so the entry stays as typed. The group is checked before the name.
    if (FormType == ft_NewItem) {
        if (groupCode().isEmpty()) {
            ShowInfoMessage(GroupTexts::PickGroupFirst);
            LookupGroup->setFocus();
            LookupGroup->showPopup();
            return;
        }
        if (name().isEmpty()) {
            ShowInfoMessage(GroupTexts::NoSectionName);
            cxGIName->setFocus();
            return;
        }
    } else {
        if (name().isEmpty()) {
            ShowInfoMessage(GroupTexts::NoGroupName);
            cxGIName->setFocus();
            return;
        }
        // The row keeps its code in a rename, so the dialog closes before the code check below
        // could refuse it.
        if (Renaming) {
            done(mrOk);
            return;
        }
        // With no proposal the check gets nullopt, not 0. A proposal goes back from text to
        // number: "07" is passed as 7.
        std::optional<int> proposal;
        if (!NewGCode.isEmpty())
            proposal = NewGCode.toInt();
        const QString refusal = master::CheckNewGroupCode(m_conn, proposal);
        if (!refusal.isEmpty()) {
            ShowInfoMessage(refusal);
            return;
        }
    }
    done(mrOk);
}

void TFGroupItem_NE::SelectPictureClick()
{
    const QString path = PickPictureFile(this);
    // A cancelled file choice leaves the present picture alone, unlike a file that fails below.
    if (path.isEmpty())
        return;
    master::GoodsPicture p;
    switch (master::ReadPictureFile(path, p)) {
    case master::PictureFile::Ok:
        setPicture(p);
        return;
    case master::PictureFile::TooLarge:
        ShowInfoMessage(master::PictureTexts::TooLarge);
        break;
    case master::PictureFile::Unsupported:
        ShowInfoMessage(master::PictureTexts::CannotSave);
        break;
    case master::PictureFile::Unreadable:
        break;
    }
    // Reached for each result but Ok: the picture held before is dropped too, so a failed choice
    // leaves the dialog with none. An unreadable file gets no message from this method.
    setPicture({});
}

void TFGroupItem_NE::DeletePictureClick()
{
    setPicture({});
}

bool TFGroupItem_NE::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, as the static_cast holds for mouse events only.
    // Returning true ends the handling of the click here.
    if (watched == Lbl_Name && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ControlModifier)) {
            ProposeCode();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter moves on to the OK button instead of pressing it. The key is consumed, because
        // QDialog answers an Enter that reaches it by clicking its default button.
        if (enter && watched == cxGIName) {
            Btn_Ok->setFocus();
            return true;
        }
        // With no group chosen, Enter is left to the combo box's own handling.
        if (enter && watched == LookupGroup && !groupCode().isEmpty()) {
            cxGIName->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFGroupItem_NE::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_S) {
        Btn_OkClick();
        return;
    }
    if (ctrl && e->key() == Qt::Key_P) {
        ProposeCode();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // What counts as an entry depends on the mode: the chosen group for a section, the typed
        // name for a group.
        const bool entry =
            FormType == ft_NewItem ? !groupCode().isEmpty() : !cxGIName->text().isEmpty();
        // The dialog closes only when MayDropEntry returns true. It ends with mrAbort, while the
        // cancel button ends with mrCancel and skips this question, so the opener can tell the two
        // apart.
        if (MayDropEntry(entry))
            done(mrAbort);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::goods::ui
