#pragma once
#include <QWidget>

// The borderless window shown while the system starts.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);
};
