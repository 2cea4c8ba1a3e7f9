/*
 * Gives the goods-master windows their common message, confirmation and picture-choosing steps.
 */
#include "goods/ui/master/MasterDialogs.h"
#include "platform/win/ui/FileDialogs.h"

#include "common/Dialogs.h"

#include <QFileDialog>

namespace tavrik::goods::ui {

Q_LOGGING_CATEGORY(lcGoodsMaster, "tavrik.goods.master", QtWarningMsg)

void ShowMessages(const master::MasterResult& r)
{
    for (const QString& m : r.messages)
        ShowInfoMessage(m);
}

bool MayDropEntry(bool hasEntry)
{
    // With nothing typed the test stops here and no question appears.
    return !hasEntry ||
           ShowQuestionMessage(NotAppliedQuestion, mtConfirmation, mbYes | mbNo) == mrYes;
}

// A variable, not a function: callers run whatever was last assigned to it.
std::function<QString(QWidget* owner)> PickPictureFile = [](QWidget* owner) {
    return win::ui::GetOpenFileName(owner, QString(), QString(),
                                    QStringLiteral("All (*.gif *.png *.jpg *.jpeg)"));
};

} // namespace tavrik::goods::ui
