#pragma once
#include <QObject>

// TranslateMouseWheel: one notch of the wheel becomes an Up or Down key press for the focused
// widget, so grids and lists move their selection a row per notch instead of scrolling.
class WheelTranslator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
