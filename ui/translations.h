// The window's one language: Norwegian (Bokmål) for the texts Qt itself
// shows (standard buttons, the file and folder dialogs, a field's menu),
// from the small catalogue built into the program, and Norwegian number and
// date formats. The window's own texts are Norwegian at their source.
#pragma once

class QCoreApplication;

namespace ui {

// Needs the application object; call before any window exists.
void InstallTranslations(QCoreApplication& app);

}  // namespace ui
