#include "app/RunningCopy.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "library/LibraryLock.h"
#include "library/LibraryRoot.h"
#include "ui/window/Application.h"
#include "ui/window/DisplayCheck.h"
#include "ui/window/ShutdownSignals.h"
#include "ui/window/Unit1.h"

#include <QProcessEnvironment>
#include <QWidget>

#include <cstdio>

namespace {

constexpr QStringView LibraryUnlockedText = u"无法锁定笔记库,不能阻止另一个Quillmere同时写入。";

} // namespace

// Takes no command-line arguments and ends with exit code 0. A later start on a library that a running copy
// holds brings that copy's window to the front (or, where it cannot, says so in a box) and ends; a second
// copy of the user's on another library ends at once, unseen. Only where no window can be shown does it end
// with 1, after one line on standard error.
int main(int, char **argv)
{
    if (ui::lacksDisplay(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", ui::NoDisplayMessage);
        return 1;
    }
    SingleInstance instance;
    const bool firstOfUser = instance.acquire();
    // Taken before anything can write: a copy that does not hold the library never writes a note.
    library::LibraryLock libraryLock;
    const library::LibraryLock::Outcome library = libraryLock.acquire(library::DataRoot());
    if (library == library::LibraryLock::Outcome::Unusable) {
        std::fprintf(stderr, "Quillmere: %s%s\n", LibraryUnlockedText.toString().toLocal8Bit().constData(),
                     libraryLock.problem().toLocal8Bit().constData());
    }
    const bool libraryHeldElsewhere = library == library::LibraryLock::Outcome::HeldByAnotherCopy;
    if (!libraryHeldElsewhere && !firstOfUser)
        return 0;
    std::vector<base::UniqueFd> raiseSockets;
    if (!libraryHeldElsewhere)
        raiseSockets = listenForLaterStarts(instance.folder(), libraryLock.meetingFolders());

    int argc = 1;
    char *programOnly[] = {argv[0], nullptr};
    ui::Application app(argc, programOnly);
    prepareApplication(app);
    if (libraryHeldElsewhere) {
        QWidget boxOwner; // never shown: a logout while the box waits ends this copy too, with 0
        ui::closeOnShutdownSignals(boxOwner);
        ui::WidgetDialogs boxes(nullptr);
        handOffToRunningCopy(instance.folder(), libraryLock.meetingFolders().front(), boxes);
        return 0;
    }
    RaiseServer raiseServer(std::move(raiseSockets));

    auto dialogs = std::make_shared<ui::DialogsUntilShutdown>();
    ui::FormServices services;
    services.dialogs = dialogs;
    ui::TForm1 form(std::move(services));
    dialogs->setBoxes(std::make_shared<ui::WidgetDialogs>(&form));
    raiseServer.setWindow(&form);
    ui::closeOnShutdownSignals(form, [&dialogs] { dialogs->routeToStandardError(); });
    form.show();
    app.exec();
    return 0;
}
