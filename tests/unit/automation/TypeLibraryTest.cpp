#include "TypeLibrary.h"

#include <gtest/gtest.h>

namespace drayko::client {
namespace {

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
  ASSERT_EQ(Count(factory->methods), 1);
  GDBusMethodInfo* create = factory->methods[0];
  EXPECT_STREQ(create->name, "CreateInstance");
  EXPECT_EQ(Count(create->in_args), 0);
  ASSERT_EQ(Count(create->out_args), 2);
  EXPECT_STREQ(create->out_args[0]->signature, "s");
  EXPECT_STREQ(create->out_args[1]->signature, "o");
  EXPECT_TRUE(g_variant_is_object_path(kObjectPath));
  EXPECT_TRUE(g_variant_is_object_path(kFactoryPath));
}

}  // namespace
}  // namespace drayko::client
