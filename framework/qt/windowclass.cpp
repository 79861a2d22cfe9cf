#include "windowclass.h"

#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// Gives every top-level window, as it is about to be shown, the class that Qt gives only when the
// application has a name: the executable's, which window managers and taskbars group and find
// the program's windows by (ICCCM's WM_CLASS: an instance and a class name).
class TWindowClass : public QObject
{
public:
    explicit TWindowClass(const QByteArray& Value) : QObject(qApp), FValue(Value) {}

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        auto* Widget = qobject_cast<QWidget*>(Object);
        auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (Event->type() == QEvent::Show && Widget && Widget->isWindow() && X11 &&
            X11->connection())
            xcb_change_property(X11->connection(), XCB_PROP_MODE_REPLACE,
                                xcb_window_t(Widget->winId()), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                                8, uint32_t(FValue.size()), FValue.constData());
        return false;
    }

private:
    const QByteArray FValue;
};

} // namespace

void NameWindowClass(const QString& FileName)
{
    // A platform other than X may still offer X's interface (the offscreen one does), with no
    // connection behind it.
    auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (FileName.isEmpty() || !X11 || !X11->connection())
        return;
    QString Class = FileName;
    Class[0] = Class[0].toUpper();
    QByteArray Value = FileName.toLocal8Bit() + '\0' + Class.toLocal8Bit() + '\0';
    qApp->installEventFilter(new TWindowClass(Value));
}
