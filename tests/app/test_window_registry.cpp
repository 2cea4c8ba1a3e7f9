// Windows opened by class name: what a subsystem registers opens itself, a class nobody
// registered opens the plain window naming it, and one class cannot be registered twice.
// Also the modules the program hands the start-up chain.
#include "app/program/Composition.h"
#include "app/ui/UMainForm.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace tavrik;
using namespace tavrik::app;

namespace {

class TFProbeWindow : public QWidget
{
public:
    explicit TFProbeWindow(QWidget* owner) : QWidget(owner) { setObjectName("ProbeWindow"); }
};

} // namespace

TEST(WindowRegistry, ARegisteredClassOpensItselfAndASecondRegistrationIsRefused)
{
    RegisterChildWindow(QStringLiteral("TFProbeWindow"),
                        [](QWidget* o) { return new TFProbeWindow(o); });
    QWidget owner;
    std::unique_ptr<QWidget> w(CreateChildWindow(QStringLiteral("TFProbeWindow"), &owner, false));
    EXPECT_FALSE(IsPendingWindow(w.get()));
    EXPECT_EQ(w->objectName(), QStringLiteral("ProbeWindow"));
    EXPECT_EQ(w->property("windowClass").toString(), QStringLiteral("TFProbeWindow"));

    EXPECT_THROW(RegisterChildWindow(QStringLiteral("TFProbeWindow"),
                                     [](QWidget* o) { return new QWidget(o); }),
                 tavrik::Error);
    // The first registration stays.
    std::unique_ptr<QWidget> again(
        CreateChildWindow(QStringLiteral("TFProbeWindow"), &owner, false));
    EXPECT_EQ(again->objectName(), QStringLiteral("ProbeWindow"));
}

TEST(WindowRegistry, AClassNobodyRegisteredOpensThePlainWindowNamingIt)
{
    QWidget owner;
    std::unique_ptr<QWidget> w(CreateChildWindow(QStringLiteral("TFNotBuilt"), &owner, false));
    EXPECT_TRUE(IsPendingWindow(w.get()));
    auto* text = w->findChild<QLabel*>(QStringLiteral("LblPending"));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text().contains(QStringLiteral("TFNotBuilt")));
    EXPECT_EQ(w->property("windowClass").toString(), u"TFNotBuilt");
}

TEST(WindowRegistry, EveryWindowTheProgramRegistersOpensItself)
{
    program::ComposeTavrik();
    QWidget owner;
    for (const QString& name : RegisteredChildWindows()) {
        std::unique_ptr<QWidget> w(CreateChildWindow(name, &owner, false));
        EXPECT_FALSE(IsPendingWindow(w.get())) << name.toStdString();
    }
}

TEST(WindowRegistry, TheProgramHandsTheChainTheBranchModuleAndTheCardRecovery)
{
    const auto modules = program::TavrikStartupModules();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_STREQ(modules[0].name, "FDM_Branch");
    EXPECT_TRUE(modules[0].create && modules[0].free);
    EXPECT_STREQ(modules[1].name, "CardDeductions");
    EXPECT_TRUE(modules[1].create);
}
