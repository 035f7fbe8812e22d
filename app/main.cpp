#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "ui/window/Application.h"
#include "ui/window/DisplayCheck.h"
#include "ui/window/ShutdownSignals.h"
#include "ui/window/Unit1.h"

#include <QProcessEnvironment>

#include <cstdio>

// Takes no command-line arguments and ends with exit code 0: a second copy ends at once, unseen. Only where
// no window can be shown does it end with 1, after one line on standard error.
int main(int, char **argv)
{
    if (ui::lacksDisplay(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", ui::NoDisplayMessage);
        return 1;
    }
    SingleInstance instance;
    if (!instance.acquire())
        return 0;

    int argc = 1;
    char *programOnly[] = {argv[0], nullptr};
    ui::Application app(argc, programOnly);
    prepareApplication(app);

    auto dialogs = std::make_shared<ui::DialogsUntilShutdown>();
    ui::FormServices services;
    services.dialogs = dialogs;
    ui::TForm1 form(std::move(services));
    dialogs->setBoxes(std::make_shared<ui::WidgetDialogs>(&form));
    ui::closeOnShutdownSignals(form, [&dialogs] { dialogs->routeToStandardError(); });
    form.show();
    app.exec();
    return 0;
}
