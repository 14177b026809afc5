#pragma once
// Intrusive reference counting for every shared buffer of the stream library.
// Counts are plain integers on purpose: a counted object and every handle to
// it are used by one thread at a time.

#include <cstdint>
#include <utility>

class RefCount {
 public:
  RefCount() = default;
  // A copy is a new object: it starts without references.
  RefCount(const RefCount&) : count(0) {}
  RefCount& operator=(const RefCount&) { return *this; }
  virtual ~RefCount() = default;

  // Called when the last reference goes.
  virtual void Destroy() { delete this; }
  // Bytes of memory the object holds.
  virtual double MemoryUsed() const { return 0; }

  void AddRef() { ++count; }
  void Release() {
    if (count-- == 1) Destroy();
  }
  int32_t RefCountValue() const { return count; }

 protected:
  int32_t count = 0;
};

// The owning handle to a RefCount object.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* object) : ptr_(object) {  // NOLINT: implicit on purpose
    if (ptr_) ptr_->AddRef();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.ptr_) {}
  template <class U>
  RefPtr(const RefPtr<U>& other) : RefPtr(other.Get()) {}  // NOLINT
  RefPtr(RefPtr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  ~RefPtr() { Reset(); }

  // Takes the new object before letting go of the old one, so that
  // assigning an object to its own handle is harmless.
  RefPtr& operator=(T* object) {
    if (object) object->AddRef();
    T* old = ptr_;
    ptr_ = object;
    if (old) old->Release();
    return *this;
  }
  RefPtr& operator=(const RefPtr& other) { return *this = other.ptr_; }
  RefPtr& operator=(RefPtr&& other) noexcept {
    if (this != &other) {
      T* old = ptr_;
      ptr_ = other.ptr_;
      other.ptr_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  void Reset() {
    T* old = ptr_;
    ptr_ = nullptr;
    if (old) old->Release();
  }

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.ptr_ == b.ptr_; }
  friend bool operator!=(const RefPtr& a, const RefPtr& b) { return a.ptr_ != b.ptr_; }

 private:
  T* ptr_ = nullptr;
};
