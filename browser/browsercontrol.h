#pragma once

#include <QObject>
#include <QString>

namespace quorix {

// What the lookup flow uses of the window's browser control.
class BrowserControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts loading and returns at once; the end of the load comes as DownloadComplete.
    virtual void Navigate(const QString &address) = 0;
    // The address of the loaded document.
    virtual QString LocationURL() const = 0;
    // The markup of the loaded document; throws Failure when it cannot be had.
    virtual QString innerhtml() const = 0;

signals:
    void DownloadComplete();
};

} // namespace quorix
