#pragma once
#include <QString>

// The directory of the executable, where settings.ini, run.log, readme.txt, the emblem and the
// print modules live. Tests point it at a scratch directory of their own.
QString AppDir();
QString AppFile(const QString& name);
void SetAppDirOverride(const QString& dir);  // empty restores the executable's directory
