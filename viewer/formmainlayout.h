#pragma once
// The main window's controls and their places: the left panel (library field, buttons,
// information panel, view options) beside the view over the thumbnail grid, at the window's
// size, in the middle of the screen. Named as the window's form data names them; wiring them
// up is the window's.

class TFormMain;

void buildFormMainLayout(TFormMain &window);
