// The tavrik executable: the program composed, the start-up sequence and the message loop.
#include "app/program/Composition.h"
#include "app/ui/UStartup.h"

int main(int argc, char** argv)
{
    tavrik::app::ui::TavrikApplication app(argc, argv);
    tavrik::program::ComposeTavrik();
    return tavrik::app::ui::RunTavrik(app);
}
