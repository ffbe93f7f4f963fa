#pragma once

namespace app {

// Creates the program's four windows in their order: the main window, the cut-out window,
// the size dialog (hidden) and the zoom window.
void CreateForms();
// Destroys them again and clears the globals.
void DestroyForms();

}  // namespace app
