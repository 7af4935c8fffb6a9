// A process-wide object of the plug-in (the settings record and flags, the
// token databases, the lists, the forms, ...). The plug-in's context
// (plugin/app/plugin_context.hpp) owns one ProcessObject<T> per object as a
// member: it creates them at start-up and frees them at shutdown, so their
// order stands in one place. The lower layers reach an object through
// ProcessObject<T>::Current(), wrapped in an accessor next to T (State(),
// Classifier(), FilterLists(), ...), without knowing the context: the one
// place where a lower layer must not know the higher one.
//
// Current() is the object of the youngest living owner. With no owner
// (before the start-up, after the shutdown, in a program or test that makes
// none) it is a standby object in its load-time state, so a late callback
// never finds nothing. A program or test may own a ProcessObject<T> of its
// own for a fresh T in one scope.
#pragma once
#include <algorithm>
#include <vector>

namespace sparrel {

template <class T>
class ProcessObject {
 public:
  ProcessObject() { Owners().push_back(&object_); }
  ~ProcessObject() { std::erase(Owners(), &object_); }
  ProcessObject(const ProcessObject&) = delete;
  ProcessObject& operator=(const ProcessObject&) = delete;

  T& operator*() { return object_; }
  T* operator->() { return &object_; }

  static T& Current() {
    auto& owners = Owners();
    return owners.empty() ? Standby() : *owners.back();
  }

 private:
  // Owners in the order they were made; any of them may go first. Neither
  // the list nor the standby is ever destroyed, so an owner that lives in a
  // static (or a caller during the process's end) still finds them.
  static std::vector<T*>& Owners() {
    static auto* owners = new std::vector<T*>();
    return *owners;
  }
  static T& Standby() {
    static auto* standby = new T();
    return *standby;
  }

  T object_;
};

}  // namespace sparrel
