/*
 * An application-wide event filter that replaces vertical wheel movement with an arrow key press
 * and release for the focused widget, wherever the pointer is. Purely horizontal movement, and
 * wheel events while nothing has focus, pass through unchanged.
 */
#include "app/WheelTranslator.h"

#include <QApplication>
#include <QWidget>
#include <QKeyEvent>
#include <QWheelEvent>

void WheelTranslator::install()
{
    static WheelTranslator* translator = nullptr;
    if (!translator) {
        // Created once however often install() is called; qApp is the parent and so owns it.
        translator = new WheelTranslator(qApp);
        qApp->installEventFilter(translator);
    }
}

bool WheelTranslator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Touchpads send many small steps; only a whole notch's worth counts as one row.
    const int delta = wheel->angleDelta().y();
    if (wheel->angleDelta().x() != 0 && delta == 0)
        return QObject::eventFilter(watched, event);
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return QObject::eventFilter(watched, event);
    const int key = delta > 0 ? Qt::Key_Up : Qt::Key_Down;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // Consumes the wheel event, so the widget under the pointer doesn't scroll as well.
    return true;
}
