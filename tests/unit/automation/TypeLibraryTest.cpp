/*
 * Checks the GLib interface descriptions by walking their argument arrays, so that a change to the
 * bus signatures shows up here.
 */
#include "TypeLibrary.h"

#include <gtest/gtest.h>
#include <string>

namespace drayko::client {
namespace {

// GLib ends these arrays with a null pointer and may use a null array for an empty one; both count
// as 0.
int Count(auto** items) {
  int count = 0;
  while (items != nullptr && items[count] != nullptr) ++count;
  return count;
}

TEST(TypeLibraryTest, TheObjectInterfaceHasNoMembers) {
  GDBusInterfaceInfo* object = TypeLibraryInterface(kObjectInterface);
  EXPECT_STREQ(object->name, "drayko.Idrayko");
  EXPECT_EQ(Count(object->methods), 0);
  EXPECT_EQ(Count(object->signals), 0);
  EXPECT_EQ(Count(object->properties), 0);
}

TEST(TypeLibraryTest, TheFactoryCreatesAndAnswersWhereTheObjectLives) {
  GDBusInterfaceInfo* factory = TypeLibraryInterface(kProgId);
  ASSERT_EQ(Count(factory->methods), 2);
  struct Case {
    const char* method;
    const char* in;
  } cases[] = {{"CreateInstance", ""}, {"CreateInstanceFor", "s"}};
  for (const Case& c : cases) {
    GDBusMethodInfo* method = g_dbus_interface_info_lookup_method(factory, c.method);
    ASSERT_NE(method, nullptr) << c.method;
    std::string in;
    // Joining the signatures checks number and types at once: no arguments give "", one string
    // gives "s".
    for (int i = 0; i < Count(method->in_args); ++i) in += method->in_args[i]->signature;
    EXPECT_EQ(in, c.in) << c.method;
    ASSERT_EQ(Count(method->out_args), 2) << c.method;
    // Both methods answer with a string followed by an object path, in that order.
    EXPECT_STREQ(method->out_args[0]->signature, "s");
    EXPECT_STREQ(method->out_args[1]->signature, "o");
  }
  EXPECT_TRUE(g_variant_is_object_path(kObjectPath));
  EXPECT_TRUE(g_variant_is_object_path(kFactoryPath));
}

}  // namespace
}  // namespace drayko::client
