#pragma once
// File-system situations for tests: two folders on different file systems, and a folder that
// cannot be changed.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Both folders exist and lie on different file systems (a move between them is a copy).
inline bool OnTwoFileSystems(const QTemporaryDir& AFirst, const QTemporaryDir& ASecond)
{
    struct stat a {}, b {};
    return AFirst.isValid() && ASecond.isValid() && stat(QFile::encodeName(AFirst.path()), &a) == 0 &&
           stat(QFile::encodeName(ASecond.path()), &b) == 0 && a.st_dev != b.st_dev;
}

// A folder that refuses changes to its entries while the object lives: no new file can be made
// in it and none of its files can be removed or renamed, as on a protected share. The superuser
// passes over the permission bits, so for it the folder is made immutable as well. Where neither
// holds, Locked() is false and the test should skip.

class TLockedFolder {
public:
    explicit TLockedFolder(const QString& APath) : fPath(APath)
    {
        QFile::setPermissions(fPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (CanCreate())
            fImmutable = SetImmutable(true);
    }
    ~TLockedFolder()
    {
        if (fImmutable)
            SetImmutable(false);
        QFile::setPermissions(fPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther);
    }
    TLockedFolder(const TLockedFolder&) = delete;
    TLockedFolder& operator=(const TLockedFolder&) = delete;

    bool Locked() { return !CanCreate(); }

private:
    bool CanCreate()
    {
        QFile probe(QDir(fPath).filePath(QStringLiteral(".lock-probe")));
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }
    bool SetImmutable(bool AOn)
    {
        const int fd = ::open(QFile::encodeName(fPath).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = AOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString fPath;
    bool fImmutable = false;
};
