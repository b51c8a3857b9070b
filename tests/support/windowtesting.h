#pragma once

#include "frmmain.h"
#include "localhttpserver.h"
#include "proxycredentialsdialog.h"
#include "reportplaces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// Closes every modal message box as soon as it shows, and keeps what it said.
class ModalBoxWatcher : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        Qt::TextInteractionFlags textInteraction;
        Qt::TextFormat textFormat;
    };

    // whileShown runs while each box is still open, to look at the window behind it.
    explicit ModalBoxWatcher(std::function<void()> whileShown = {})
        : m_whileShown(std::move(whileShown)) {
        connect(&m_timer, &QTimer::timeout, this, &ModalBoxWatcher::closeBox);
        m_timer.start(10);
    }

    QList<Box> boxes;

private:
    void closeBox() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.append({box->windowTitle(), box->text(), box->icon(), box->textInteractionFlags(),
                      box->textFormat()});
        if (m_whileShown)
            m_whileShown();
        box->button(QMessageBox::Ok)->click();
    }

    std::function<void()> m_whileShown;
    QTimer m_timer;
};

// Answers each proxy credentials dialog by keyboard as it shows, as the user "ann" with the
// passwords given in turn (Esc for Cancel, or when they have run out), and keeps what it said.
class ProxyDialogWatcher : public QObject {
public:
    static inline const QString Cancel = QStringLiteral("<cancel>");

    struct Dialog {
        QString message;
        bool saysRefused;
    };

    explicit ProxyDialogWatcher(QStringList passwords)
        : m_passwords(std::move(passwords)) {
        connect(&m_timer, &QTimer::timeout, this, &ProxyDialogWatcher::answer);
        m_timer.start(10);
    }

    QList<Dialog> dialogs;

private:
    void answer() {
        auto *dialog =
            qobject_cast<quorix::ProxyCredentialsDialog *>(QApplication::activeModalWidget());
        auto *user = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("txtUser")) : nullptr;
        if (!user || dialog == m_answered || QApplication::focusWidget() != user)
            return;
        m_answered = dialog;
        auto *refused = dialog->findChild<QLabel *>(QStringLiteral("lblRefused"));
        dialogs.append({dialog->findChild<QLabel *>(QStringLiteral("lblMessage"))->text(),
                        refused && refused->isVisible()});
        if (m_passwords.isEmpty() || m_passwords.first() == Cancel) {
            QTest::keyClick(user, Qt::Key_Escape);
            return;
        }
        QTest::keyClicks(user, QStringLiteral("ann"));
        QTest::keyClick(user, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), m_passwords.takeFirst());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    QStringList m_passwords;
    QPointer<QWidget> m_answered;
    QTimer m_timer;
};

// A stand-in "notepad" first on PATH that writes down the file it was started on. The reports it
// was started on go with it, and its folder leaves PATH.
class FakeEditor {
public:
    FakeEditor() {
        QFile file(m_dir.filePath(QLatin1StringView(Script)));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(ScriptText + logPath().toLocal8Bit() + "\"\n");
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", m_dir.path().toLocal8Bit() + PathSeparator + qgetenv("PATH"));
    }
    // Takes out its own folder only: a test may make the next editor before this one goes.
    ~FakeEditor() {
        for (const QString &report : starts())
            QFile::remove(report);
        QByteArrayList path = qgetenv("PATH").split(PathSeparator);
        path.removeOne(m_dir.path().toLocal8Bit());
        qputenv("PATH", path.join(PathSeparator));
    }

    // The files the editor was started on, one per start.
    QStringList starts() const {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    void forget() { QFile::remove(logPath()); }

private:
    static inline const char PathSeparator = QDir::listSeparator().toLatin1();
#ifdef Q_OS_WIN
    static constexpr char Script[] = "notepad.cmd";
    static constexpr char ScriptText[] = "@echo %~1>>\"";
#else
    static constexpr char Script[] = "notepad";
    static constexpr char ScriptText[] = "#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"";
#endif

    QString logPath() const {
        return QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("starts.log")));
    }

    QTemporaryDir m_dir;
};

// Where the reports go: a temporary home here; on Windows they go to the root of drive C.
class ReportHome {
public:
#ifndef Q_OS_WIN
    // Whatever else the program might write, settings or a cache, lands in the home folder too.
    ReportHome() {
        qputenv("HOME", m_home.path().toLocal8Bit());
        for (const char *folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            qunsetenv(folder);
    }
#endif
    // The first place the program tries.
    QString reportPath(const QString &address) const {
        return quorix::reportPlaces(address).first();
    }
#ifndef Q_OS_WIN
    // Every file written under the home folder, the program's settings folder among them.
    QStringList files() const {
        QStringList found;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }
#endif

private:
#ifndef Q_OS_WIN
    QTemporaryDir m_home;
#endif
};

// A report's bytes as the program writes them: UTF-8, or the ANSI code page on Windows.
inline QByteArray reportBytes(const QByteArray &utf8) {
#ifdef Q_OS_WIN
    return QString::fromUtf8(utf8).toLocal8Bit();
#else
    return utf8;
#endif
}

using quorix::test::useHttpProxy;

// The window as the program starts it, with a local server as its HTTP proxy, a temporary home
// for the reports and a stand-in editor.
class WindowUnderTest {
public:
    WindowUnderTest() {
        useHttpProxy(proxy.port()); // after the window's fetcher has taken the system's
        window.Form_Load();
    }

    template<typename Control> Control *control(const QString &name) const {
        return window.findChild<Control *>(name);
    }
    QLineEdit *txtIP() const { return control<QLineEdit>(QStringLiteral("txtIP")); }
    QPushButton *cmdGo() const { return control<QPushButton>(QStringLiteral("cmdGo")); }
    QString status() const { return control<QLabel>(QStringLiteral("Label2"))->text(); }
    bool isReady() const {
        return window.cursor().shape() == Qt::ArrowCursor && cmdGo()->isEnabled() &&
               status() == QStringLiteral("(Idle)");
    }

    QString reportPath(const QString &address) const { return reports.reportPath(address); }

    quorix::test::LocalHttpServer proxy;
    ReportHome reports;
    FakeEditor editor;
    quorix::frmMain window;
};
