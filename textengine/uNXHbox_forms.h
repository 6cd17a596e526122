#pragma once
// The objects of a text's forms in text order: form starts, form fields,
// dynamic fields and buttons, descending into table cells row by row.
#include <vector>

class TNXHoggetto;
class TParagraphBox;

std::vector<TNXHoggetto*> FindFormStart(TParagraphBox& box);
