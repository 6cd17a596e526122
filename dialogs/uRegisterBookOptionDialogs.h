#pragma once
// Enters the spelling dialog and the book options dialog (with its
// passwords tab) in the dialog factory table. Only the authoring program
// calls it: the reading program neither checks spelling nor edits a book.
void RegisterBookOptionDialogs();
