#pragma once

#include "frmmain.h"
#include "localhttpserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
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
        boxes.append({box->windowTitle(), box->text(), box->icon(), box->textInteractionFlags()});
        if (m_whileShown)
            m_whileShown();
        box->button(QMessageBox::Ok)->click();
    }

    std::function<void()> m_whileShown;
    QTimer m_timer;
};

// A stand-in "notepad" first on PATH that writes down the file it was started on.
class FakeEditor {
public:
    FakeEditor() {
        const QString script = m_dir.filePath(QStringLiteral("notepad"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + logPath().toLocal8Bit() + "'\n");
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }

    // The files the editor was started on, one per start.
    QStringList starts() const {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    void forget() { QFile::remove(logPath()); }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("starts.log")); }

    QTemporaryDir m_dir;
};

// The window as the program starts it, with a local server as its HTTP proxy, a temporary home
// for the reports and a stand-in editor.
class WindowUnderTest {
public:
    WindowUnderTest() {
        useProxy(proxy.port());
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        qputenv("HOME", home.path().toLocal8Bit());
        window.Form_Load();
    }

    void useProxy(quint16 port) {
        qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(port));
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

    QString reportPath(const QString &address) const {
        return home.filePath(address + QStringLiteral(".txt"));
    }

    quorix::test::LocalHttpServer proxy;
    QTemporaryDir home;
    FakeEditor editor;
    quorix::frmMain window;
};
