#include "accessiblecontrols.h"

#include "linklabel.h"

#include <QAccessibleWidget>
#include <QFrame>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

// Named by its text, described by the page it opens (its accessible description).
class AccessibleLinkLabel : public QAccessibleWidget {
public:
    explicit AccessibleLinkLabel(LinkLabel *label)
        : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        const QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? label()->text() : text;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override {
        if (actionName == pressAction())
            label()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override {
        if (actionName == pressAction())
            return {u"Return"_s, u"Space"_s};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    LinkLabel *label() const { return static_cast<LinkLabel *>(widget()); }
};

bool isLine(const QFrame &frame) {
    return frame.frameShape() == QFrame::HLine || frame.frameShape() == QFrame::VLine;
}

QAccessibleInterface *accessibleControl(const QString &className, QObject *object) {
    if (className == QLatin1StringView(LinkLabel::staticMetaObject.className()))
        return new AccessibleLinkLabel(static_cast<LinkLabel *>(object));
    // Qt reports a plain widget as a client area even when it is a window of its own.
    if (className == "QWidget"_L1 && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == "QFrame"_L1) {
        auto *frame = static_cast<QFrame *>(object);
        if (isLine(*frame))
            return new QAccessibleWidget(frame, QAccessible::Separator);
    }
    return nullptr;
}

} // namespace

void installAccessibleControls() {
    QAccessible::installFactory(accessibleControl);
}

} // namespace quorix
