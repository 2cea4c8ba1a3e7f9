// Windows opened by class name: what a subsystem registers opens itself, a class nobody
// registered opens the plain window naming it, one class cannot be registered twice, and the
// opener's typed arguments reach the factory.
// Also the modules the program hands the start-up chain.
#include "app/program/Composition.h"
#include "app/ui/UMainForm.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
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

TEST(WindowRegistry, TheOpenersArgumentsReachTheFactoryAsTheirOwnType)
{
    // What the factory read: the goods code, or "none" when the arguments were not its own.
    static QString seen;
    RegisterChildWindow(QStringLiteral("TFProbeArgs"),
                        [](QWidget* o, const WindowArgs& args) -> QWidget* {
                            const auto* a = ArgsOf<MasterGoodsArgs>(args);
                            seen = a ? a->masterCode : QStringLiteral("none");
                            return new QWidget(o);
                        });
    QWidget owner;
    const std::pair<WindowArgs, QString> cases[] = {
        {MasterGoodsArgs{QStringLiteral("K1")}, QStringLiteral("K1")},
        {WindowArgs{}, QStringLiteral("none")},
        {GoodsSearchArgs{QStringLiteral("K1")}, QStringLiteral("none")},
    };
    for (const auto& [args, expected] : cases) {
        std::unique_ptr<QWidget> w(
            CreateChildWindow(QStringLiteral("TFProbeArgs"), &owner, false, args));
        EXPECT_EQ(seen, expected);
    }
    // A window to come takes arguments it cannot read.
    std::unique_ptr<QWidget> pending(
        CreateChildWindow(QStringLiteral("TFNotBuiltYet"), &owner, true, MasterGoodsArgs{}));
    EXPECT_TRUE(IsPendingWindow(pending.get()));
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

TEST(WindowRegistry, AChildDialogIsDeletedOnceHoweverItEnds)
{
    // How the dialog ends while it runs: accepted and left to the runner, closing itself with
    // Qt::WA_DeleteOnClose, or its owner deleted under it.
    enum class End
    {
        Accepted,
        DeletesItselfOnClose,
        OwnerDeleted,
    };
    const std::pair<End, bool> cases[] = {
        {End::Accepted, true},
        {End::DeletesItselfOnClose, true},
        {End::OwnerDeleted, false},
    };
    for (const auto& [end, accepted] : cases) {
        auto* owner = new QWidget;
        auto* d = new QDialog(owner);
        int destroyed = 0;
        QObject::connect(d, &QObject::destroyed, [&destroyed] { ++destroyed; });
        if (end == End::DeletesItselfOnClose)
            d->setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(0, [d, owner, end] {
            if (end == End::OwnerDeleted)
                delete owner;
            else
                d->accept();
        });
        const QPointer<QWidget> ownerAlive(owner);
        EXPECT_EQ(RunChildWindow(d), accepted) << int(end);
        EXPECT_EQ(destroyed, 1) << int(end);
        delete ownerAlive.data();
    }
}
