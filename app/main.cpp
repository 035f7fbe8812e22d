#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "ui/window/Application.h"
#include "ui/window/Unit1.h"

// Takes no command-line arguments and always ends with exit code 0: a second copy ends at once, unseen.
int main(int, char **argv)
{
    SingleInstance instance;
    if (!instance.acquire())
        return 0;

    int argc = 1;
    char *programOnly[] = {argv[0], nullptr};
    ui::Application app(argc, programOnly);
    prepareApplication(app);

    ui::TForm1 form;
    form.show();
    app.exec();
    return 0;
}
