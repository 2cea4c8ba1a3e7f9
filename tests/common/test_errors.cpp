// One error base: whatever class raised it, a handler that knows only std::exception gets
// the user's text back whole (Persian included), and foreign exceptions still give theirs.
#include "common/ConversionError.h"
#include "common/FileRoutines.h"
#include "common/Money.h"
#include "platform/base/Error.h"
#include "platform/report/ReportError.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SystemError.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tavrik;

TEST(Errors, EveryClassGivesItsMessageThroughTheBase)
{
    const QString text = QStringLiteral("فایل «گزارش» باز نشد");
    const std::function<void()> raisers[] = {
        [&] { throw ConversionError(text); },  [&] { throw FileError(text); },
        [&] { throw MoneyError(text); },       [&] { throw report::ReportError(text); },
        [&] { throw win::SystemError(text); }, [&] { throw win::RegistryError(text); },
    };
    for (const auto& raise : raisers) {
        try {
            raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(errorMessage(e), text);
            EXPECT_EQ(QString::fromUtf8(e.what()), text);
            EXPECT_NE(dynamic_cast<const Error*>(&e), nullptr);
        }
    }
    EXPECT_EQ(errorMessage(std::runtime_error("disk full")), QStringLiteral("disk full"));
}
