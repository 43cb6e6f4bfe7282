// What sets the two builds of the workstation apart. The program picks one at
// start-up (workstation/app); everything else reads it from here.
#pragma once

#include <QString>

namespace ws {

struct BuildInfo {
    QString title;              // program title: "Talvane" or "Talvorn"
    int major = 0, minor = 0, revision = 0;
    bool navigationBar = true;  // the frame's list bar and Main's public handlers
    bool earlier = false;       // Talvorn: older menus and layouts, no launch locking, beta
    QString aboutSuffix;        // appended to the About box's version line
};

const BuildInfo &CurrentBuild();
void SetBuild(const BuildInfo &build);
inline bool IsTalvorn() { return CurrentBuild().earlier; }

// The folder that holds the executable ("the program's folder"); tests may
// point it elsewhere.
QString ProgramFolder();
void SetProgramFolder(const QString &folder);

} // namespace ws
