#pragma once
// The localisation texts of the print dialog and the page-choice dialog
// (code page 1252), as their forms hand them to their TKoLanguager.
#include <string>

const std::string& FprintLocalization();
const std::string& FscegliPagLocalization();
