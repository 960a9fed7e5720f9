// FBL_Deleter<T>: scope guard for a heap object held in a local variable.
//
// The guard remembers the variable (which must outlive the guard). When the
// guard goes out of scope it deletes the object the variable then holds and
// sets the variable to null, unless Release() was called first (done when
// the object is handed to a caller or stored). A variable set to null before
// the scope ends makes the guard delete nothing.
//
// Not copyable.
#pragma once

template <class T>
class FBL_Deleter {
 public:
  explicit FBL_Deleter(T** variable) : variable_(variable), owns_(true) {}
  FBL_Deleter(const FBL_Deleter&) = delete;
  FBL_Deleter& operator=(const FBL_Deleter&) = delete;

  virtual ~FBL_Deleter() {
    if (owns_ && variable_ && *variable_) {
      delete *variable_;
      *variable_ = nullptr;
    }
  }

  // The object survives the guard.
  void Release() { owns_ = false; }

 private:
  T** variable_;
  bool owns_;
};
