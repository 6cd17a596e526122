#pragma once
// A private copy of a book's objects (records, texts and attribute texts,
// each in its own slot) for a search that runs off the GUI thread: the
// copy is made on the GUI thread, then only the search touches it, so the
// book itself may change meanwhile. A page still enciphered is copied
// empty, so that no password is asked off the GUI thread.
#include <memory>

class TNXHset;

std::unique_ptr<TNXHset> SnapshotBook(TNXHset& book);
