/*
 * Takes a TParams through its life in one test: a first value that fixes the field type, lookup by
 * name, copying between collections, and items that change owner. Later checks build on the state
 * earlier ones leave, so their order matters.
 */
#include "platform/vcl/core/TParams.h"

#include <gtest/gtest.h>

namespace {

TEST(TParams, NamedValuesOwnershipAndText) {
  TParams params;
  TParam* count = params.CreateParam(ftUnknown, "COUNT", ptUnknown);
  EXPECT_TRUE(count->IsNull());
  EXPECT_EQ(count->AsString(), "");
  count->SetValue(21);
  EXPECT_EQ(count->DataType(), ftInteger);  // taken from the first value
  EXPECT_EQ(count->AsString(), "21");
  count->SetValue(1.5);
  EXPECT_EQ(count->DataType(), ftInteger);  // kept once known
  EXPECT_EQ(count->AsString(), "1.5");
  EXPECT_EQ(params.FindParam("count"), count);
  EXPECT_EQ(params.FindParam("other"), nullptr);
  EXPECT_THROW(params.ParamByName("other"), EDatabaseError);
  EXPECT_THROW(params.Items(1), EListError);

  TParams values;
  values.CreateParam(ftString, "Count", ptInput)->SetAsString("7");
  values.CreateParam(ftString, "Missing", ptInput)->SetAsString("x");
  // Count matches COUNT, as names ignore case; Missing has no partner and is not added, so the
  // count stays 1.
  params.AssignValues(&values);
  EXPECT_EQ(params.Count(), 1);
  EXPECT_EQ(params[0]->AsString(), "7");

  TParams copy;
  copy.Assign(&params);
  EXPECT_TRUE(copy.IsEqual(&params));
  copy[0]->SetAsString("8");
  EXPECT_FALSE(copy.IsEqual(&params));

  // Deleting an item removes it from its collection; RemoveParam hands it out.
  delete copy[0];
  EXPECT_EQ(copy.Count(), 0);
  TParam* moved = params[0];
  params.RemoveParam(moved);
  EXPECT_EQ(params.Count(), 0);
  EXPECT_EQ(moved->Collection(), nullptr);
  // From here copy owns the item and deletes it.
  copy.AddParam(moved);
  EXPECT_EQ(copy.ParamByName("COUNT"), moved);
}

}  // namespace
