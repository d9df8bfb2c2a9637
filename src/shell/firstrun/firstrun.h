#pragma once
// The first start of the program for a user: the launcher entries from the tool
// list shipped in the program folder, the take-over of the earlier version's
// albums and preferences, and the pictures album shipped beside the program
// folder, copied into the user's documents. Each step is silent when it cannot
// run: a missing tool list, earlier profile or shipped album leaves it out.
//
// The earlier version kept its settings under "Tavrenco/Velmora", section
// "Browser", and its data in the folder "Orrinda" of the maker's data folder.

// The three steps in their order.
void RunFirstRunSetup();

void LoadToolMenuEntries();
void MigrateFromVelmora();
// Each does its work only when called with 1.
void MigrateRemovableDatabases(int run);
void MigrateAlbumRegistrations(int run);
void MigrateKankyoSettings(int run);
void SetupDefaultDesktop();
