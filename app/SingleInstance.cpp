#include "app/SingleInstance.h"

#include "base/FileMessages.h"
#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char LockFileName[] = "Quillmere.lock";

// Empty when fd is ours alone: owned by this user and, for a folder, closed to everyone else.
QString ownershipProblem(int fd, mode_t kind)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return base::systemErrorText(errno);
    if ((status.st_mode & S_IFMT) != kind)
        return kind == S_IFDIR ? QStringLiteral("不是文件夹") : QStringLiteral("不是普通文件");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("属于其他用户");
    if (kind == S_IFDIR && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("其他用户也可以访问");
    return {};
}

} // namespace

bool SingleInstance::acquire()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty()) {
        const Outcome outcome = acquireIn(runtimeDir, Folder::Runtime);
        if (outcome != Outcome::Unusable)
            return outcome == Outcome::Acquired;
    }
    const QString fallback = QDir::tempPath() + QStringLiteral("/Quillmere-%1").arg(::geteuid());
    const Outcome outcome = acquireIn(fallback, Folder::InSharedTemp);
    if (outcome != Outcome::Unusable)
        return outcome == Outcome::Acquired;

    const QByteArray text = QStringLiteral("Quillmere: 无法获得单实例锁,程序照常启动,但不能阻止同时运行多个副本。%1\n")
                                .arg(m_problems.join(QStringLiteral("; ")))
                                .toLocal8Bit();
    std::fputs(text.constData(), stderr);
    return true;
}

SingleInstance::Outcome SingleInstance::acquireIn(const QString &folder, Folder kind)
{
    const QByteArray folderPath = base::encodeFileName(folder);
    const auto unusable = [&](const QString &path, const QString &reason) {
        m_problems << QStringLiteral("%1: %2").arg(path, reason);
        return Outcome::Unusable;
    };
    // A missing runtime folder is made here as Qt would make it later, so that the next start finds the
    // lock where this one took it.
    if (::mkdir(folderPath.constData(), 0700) != 0 && errno != EEXIST)
        return unusable(folder, base::systemErrorText(errno));
    // O_NOFOLLOW: in a shared temporary folder a link planted by someone else must not lead us elsewhere.
    const int noFollow = kind == Folder::InSharedTemp ? O_NOFOLLOW : 0;
    const base::UniqueFd dir(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
    if (dir.get() < 0)
        return unusable(folder, base::systemErrorText(errno));
    if (const QString problem = ownershipProblem(dir.get(), S_IFDIR); !problem.isEmpty())
        return unusable(folder, problem);

    const QString lockPath = folder + QLatin1Char('/') + QLatin1String(LockFileName);
    // O_CLOEXEC: programs we hand notes to must not inherit the lock and outlive us holding it.
    base::UniqueFd lock(
        ::openat(dir.get(), LockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return unusable(lockPath, base::systemErrorText(errno));
    if (const QString problem = ownershipProblem(lock.get(), S_IFREG); !problem.isEmpty())
        return unusable(lockPath, problem);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return unusable(lockPath, base::systemErrorText(errno));
        m_folder = folder;
        return Outcome::HeldByAnotherCopy;
    }
    m_fd = lock.release();
    m_folder = folder;
    return Outcome::Acquired;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        (void)::close(m_fd); // only the lock: nothing was written through it
}
