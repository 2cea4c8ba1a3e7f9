#pragma once

// What the goods-master windows share: the messages of an operation shown one by one, the
// question an Esc asks before it drops an entry, the picture file picker (replaceable in tests)
// and the logging category the real-program tests follow.

#include "goods/master/MasterResult.h"

#include <QLoggingCategory>
#include <functional>

class QWidget;

namespace tavrik::goods::ui {

Q_DECLARE_LOGGING_CATEGORY(lcGoodsMaster)

inline const QString NotAppliedQuestion =
    QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي خواهيد از اين قسمت خارج شويد");

// Shows each message of the result in an information box.
void ShowMessages(const master::MasterResult& r);
// Esc in a create-and-edit dialog: true when it may close (nothing typed, or Yes).
bool MayDropEntry(bool hasEntry);
// The picture file chosen in the open dialog; empty when cancelled. Replaceable (tests).
extern std::function<QString(QWidget* owner)> PickPictureFile;

} // namespace tavrik::goods::ui
