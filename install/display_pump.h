// Lets the display catch up while files are installed: the installation runs inside the
// progress dialog's timer message, so without this the dialog would neither move nor
// repaint until it ends.
#pragma once

// Handles the waiting messages (paints, input, a window moved) and brings the screen up to
// date, at most every 20 ms unless now is set.
void LetDisplayCatchUp(bool now = false);
