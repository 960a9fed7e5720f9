// QBX_Lock: the one lock that serialises entry into the kernel through the
// programming interface. Clients may call the interface from several
// threads at once; every interface operation holds this lock while it runs,
// so no two threads are inside the kernel through the interface together.
//
// The lock is recursive: an operation may call others, and a client may
// hold a QBX_Lock of its own across a sequence of calls that must not be
// interleaved with another thread's (setting the field values of a record
// and adding it, moving to a record and reading its values).
//
// It is not the kernel lock: kernel threads (the pattern search) take that
// one while the calling thread waits here holding this one.
#pragma once

class QBX_Lock {
 public:
  QBX_Lock();
  ~QBX_Lock();
  QBX_Lock(const QBX_Lock&) = delete;
  QBX_Lock& operator=(const QBX_Lock&) = delete;
};
