#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus of edit fields)
// in Japanese, like every text of the program, whatever the user's locale.

// Loads Qt's Japanese catalogues from Qt's translations folder into the running
// application. false when the base catalogue is missing (Qt's English texts stay).
bool InstallQtTranslation();
