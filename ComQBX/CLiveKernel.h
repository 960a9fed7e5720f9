// Whether a pointer handed to a wrapper's Open is a live kernel object of
// the kind the wrapper stands for: a database of the programming
// interface's list, a base object or cursor of one of them, or a field of
// one of those. The pointer is only compared with the objects there, never
// followed, so that any number a client passes (a script passes the
// address of a temporary of its own) can be asked about.
#pragma once

bool IsLiveDataBase(const void* p);
bool IsLiveBaseObject(const void* p);
bool IsLiveCursor(const void* p);
bool IsLiveField(const void* p);
