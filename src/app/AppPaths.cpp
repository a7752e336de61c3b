/*
 * Resolves file names against one directory: the override while it is non-empty, otherwise the
 * executable's, decided anew at each call.
 */
#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& appDirOverride()
{
    static QString dir;
    return dir;
}
}

QString AppDir()
{
    const QString& dir = appDirOverride();
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

QString AppFile(const QString& name)
{
    return QDir(AppDir()).filePath(name);
}

void SetAppDirOverride(const QString& dir)
{
    appDirOverride() = dir;
}
