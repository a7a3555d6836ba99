// The main window's form text (Main.dfm), built into the program.
#pragma once

const char* MainFormText();
