// The tavrik executable: the start-up sequence and the message loop.
#include "app/ui/UStartup.h"

int main(int argc, char** argv)
{
    tavrik::app::ui::TavrikApplication app(argc, argv);
    return tavrik::app::ui::RunTavrik(app);
}
