/*
 * Builds the whole splash window in its constructor, with an emblem above a title and a loading
 * line, centred on the primary screen; showing and deleting it are left to the caller.
 */
#include "app/TSplashForm.h"

#include "app/AppPaths.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(152, 127);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);
    auto* emblem = new QLabel(this);
    emblem->setObjectName(QStringLiteral("Image1"));
    emblem->setAlignment(Qt::AlignCenter);
    QPixmap pic(AppFile(QStringLiteral("morvin.bmp")));
    // A bitmap that is absent or unreadable gives a null pixmap, and the window then opens without
    // a picture. The 144 is the fixed width less both margins, 152 - 4 - 4.
    if (!pic.isNull())
        emblem->setPixmap(pic.scaled(144, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* title = new QLabel(QStringLiteral("Tarvelo v1.5"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("Times New Roman"));
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(16);
    f.setBold(true);
    f.setUnderline(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto* loading = new QLabel(QStringLiteral("Загрузка..."), this);
    loading->setObjectName(QStringLiteral("Label2"));
    loading->setAlignment(Qt::AlignCenter);
    v->addWidget(emblem, 1);
    v->addWidget(title);
    v->addWidget(loading);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // The fixed size set above makes width() and height() right before the window is shown. On
        // a free area of 1920 by 1080 at the origin, the centre (959, 539) less (76, 63) puts the
        // corner at (883, 476).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}
