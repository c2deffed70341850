// Lets Python's cycle collector follow the Python objects that the C++ object of a bound class
// holds. The collector sees into no object whose type does not take part: a cycle through one
// (a device's members holding the device) would never be freed.
#pragma once

#include <pybind11/pybind11.h>

#include "initialised.hh"

namespace tintora::python {

// The type setup of a bound class T whose objects take part in the cycle collection: T's
// traverse(visit, arg) visits each Python object it holds (as Py_VISIT does), and T's
// drop_references() drops them, leaving an object its methods can still use.
template <class T>
pybind11::custom_type_setup collected() {
  return pybind11::custom_type_setup([](PyHeapTypeObject *heap_type) {
    PyTypeObject *type = &heap_type->ht_type;
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject *self, visitproc visit, void *arg) {
      Py_VISIT(Py_TYPE(self));  // an object of a heap type holds its type
      const T *object = constructed<T>(self);
      return object ? object->traverse(visit, arg) : 0;
    };
    type->tp_clear = [](PyObject *self) {
      if (T *object = constructed<T>(self)) object->drop_references();
      return 0;
    };
  });
}

}  // namespace tintora::python
