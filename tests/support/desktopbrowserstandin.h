#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's web browser while it lives: the http addresses the program asks the
// desktop to open come here. A test that has it lists this header among its sources, for moc.
class DesktopBrowserStandIn : public QObject {
    Q_OBJECT
public:
    DesktopBrowserStandIn() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~DesktopBrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};
