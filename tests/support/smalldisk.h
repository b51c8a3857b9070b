#pragma once

#include "systemerror.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <sys/mount.h>
#endif

// A small file system of its own, which the tests' fixture (small-disk.sh) mounts when they run
// as root, and whose folder it hands over in QUORIX_SMALL_DISK. A case fills it as it needs.
class SmallDisk {
public:
    enum Trouble { NoFileLeft, NoByteLeft, SomeBytesLeft, EarlierFileHeld };
    static constexpr qint64 SomeBytes = 32 * 1024;

    SmallDisk()
        : m_folder(qEnvironmentVariable("QUORIX_SMALL_DISK")) {
        empty();
    }
    ~SmallDisk() { empty(); }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isThere() const {
        return !m_folder.isEmpty() && QFile::exists(m_folder + QStringLiteral(".mounted"));
    }
    QString filePath(const QString &name) const { return QDir(m_folder).filePath(name); }

    bool cause(Trouble trouble, const QString &path) {
        switch (trouble) {
        case NoFileLeft:
            return fillWithFiles();
        case NoByteLeft:
            return fillWithBytes(0);
        case SomeBytesLeft:
            return fillWithBytes(SomeBytes);
        case EarlierFileHeld:
            return hold(path);
        }
        return false;
    }

    // What the system says when a file cannot replace a held one.
    static QString heldFileReason() {
#ifdef Q_OS_WIN
        return quorix::systemErrorText(ERROR_ACCESS_DENIED);
#else
        return quorix::systemErrorText(EBUSY);
#endif
    }

    static bool writeFile(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.flush();
    }
    static QByteArray readFile(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    // Everything in the folder but the report at path and what filled the disk.
    QStringList leftBeside(const QString &path) const {
        QStringList left = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.removeAll(QFileInfo(path).fileName());
        left.removeIf([](const QString &name) { return name.startsWith(u"filler"); });
        return left;
    }

    // Lets the next write through: the held file goes free, the fillers go.
    void makeRoom() {
        release();
        for (const QString &name : QDir(m_folder).entryList({QStringLiteral("filler*")}))
            QFile::remove(filePath(name));
    }

private:
    bool fillWithFiles() {
        for (int i = 0; i < 100'000; ++i) {
            if (!writeFile(filePath(QStringLiteral("filler-%1").arg(i)), {}))
                return i > 0;
        }
        return false;
    }

    bool fillWithBytes(qint64 left) {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        return filler.size() > left && (left == 0 || filler.resize(filler.size() - left));
    }

#ifdef Q_OS_WIN
    // Windows will not replace a file that is open without shared delete access.
    bool hold(const QString &path) {
        m_held = std::make_unique<QFile>(path);
        return m_held->open(QIODevice::ReadOnly);
    }
    void release() { m_held.reset(); }

    std::unique_ptr<QFile> m_held;
#else
    // Linux replaces an open file, and checks only that an immutable one is writable before it
    // starts; a file that is a mount point it cannot replace at all.
    bool hold(const QString &path) {
        const QByteArray name = QFile::encodeName(path);
        if (mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        m_held = path;
        return true;
    }
    void release() {
        if (!m_held.isEmpty())
            umount(QFile::encodeName(std::exchange(m_held, {})).constData());
    }

    QString m_held;
#endif

    void empty() {
        if (m_folder.isEmpty())
            return;
        release();
        QDir folder(m_folder);
        for (const QString &name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                    QDir::Hidden | QDir::System))
            QFile::remove(folder.filePath(name));
    }

    QString m_folder;
};
