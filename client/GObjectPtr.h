// Owning pointers for GObject instances.
#pragma once

#include <glib-object.h>
#include <memory>

namespace drayko::client {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace drayko::client
