// The Orvanto.Window QML module is compiled into the window library as a static plugin: the
// window tests import it once for the whole program.

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Orvanto_WindowPlugin)
