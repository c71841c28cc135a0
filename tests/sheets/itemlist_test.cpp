// The option item list on its own: units, list boxes, levels, full arrays and marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheets/itemlist.h"
#include "sheets/sheet_test_util.h"

namespace {

using sheet_test::Utf8;

// Each test gets a fresh list: SetUp initialises `list_` and TearDown checks that it is released,
// so no counts or level carry over between tests.
class ItemListTest : public testing::Test {
 protected:
  // Init runs with all three optional arguments null; a failed init stops the test before any item
  // is added.
  void SetUp() override { ASSERT_TRUE(IL_Init(&list_, nullptr, nullptr, nullptr)); }
  void TearDown() override { EXPECT_TRUE(IL_Destroy(&list_)); }
  // Value-initialised, so every field starts at zero before IL_Init fills it.
  ItemList list_{};
};

TEST_F(ItemListTest, UnitsRoundBothWays) {
  EXPECT_EQ(SetItemUnit(1000, IL_UNIT_METRIC), 1000);
  // The same 1000 in inch units becomes 394, a rounded value rather than a truncated one.
  EXPECT_EQ(SetItemUnit(1000, IL_UNIT_INCH), 394);
  EXPECT_EQ(GetItemUnit(394, IL_UNIT_METRIC), 394);
  // Zero converts to zero, so an empty dimension stays empty in either unit.
  EXPECT_EQ(SetItemUnit(0, IL_UNIT_INCH), 0);
  // An item shown in inches reads back the tenths it was set from while the user leaves it; a
  // number the user sets is converted.
  POPTTYPE type = IL_AddMinMax(&list_, u"inch/100", 0, 5000, 64025);
  POPTITEM width = IL_AddItem(&list_, type, u"Width", TRUE, 0, 0, IL_ID_WIDTH, 0);
  ASSERT_NE(width, nullptr);
  // ChangeDimension finds the item by its id and stores the inch value, so `Sel` becomes 394
  // (checked next).
  ASSERT_TRUE(ChangeDimension(&list_, IL_ID_WIDTH, 1000, IL_UNIT_INCH, TRUE));
  // IL_ItemTenths reads this unit to decide whether `Sel` needs converting back.
  list_.unit = IL_UNIT_INCH;
  EXPECT_EQ(width->Sel, 394);
  EXPECT_EQ(IL_ItemTenths(&list_, width), 1000);
  width->Sel = 395;
  // A changed selection is converted afresh: 395 reads back as 1003, not as the remembered 1000.
  EXPECT_EQ(IL_ItemTenths(&list_, width), 1003);
  width->Sel = 394;
  EXPECT_EQ(IL_ItemTenths(&list_, width), 1000);
}

TEST_F(ItemListTest, ListBoxHidesTheEntriesItDoesNotUse) {
  const ILEntry entries[] = {{7001, u"one"}, {7002, u"two"}, {7003, u"three"}};
  // Five slots for three entries; the last argument asks for the names to be copied into the
  // list's string slots.
  POPTTYPE type = IL_AddListBox(&list_, TRUE, entries, 3, 5, TRUE);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Type, TVOT_LISTBOX);
  EXPECT_EQ(type->Count, 5);
  EXPECT_EQ(type->Style, OTS_LBCB_NO_ICON16_IN_ITEM);
  EXPECT_EQ(Utf8(type->pOptParam[2].pData), "three");
  EXPECT_NE(type->pOptParam[2].pData, entries[2].name);  // copied into a slot
  // The two spare slots are hidden placeholders that take the first entry's icon.
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(type->pOptParam[i].Flags, OPTPF_HIDE);
    EXPECT_EQ(Utf8(type->pOptParam[i].pData), "<not used>");
    EXPECT_EQ(type->pOptParam[i].IconID, 7001u);
  }
  EXPECT_EQ(list_.paramCount, 5);
  // Only the three real names use string slots; the placeholders do not.
  EXPECT_EQ(list_.stringCount, 3);
}

TEST_F(ItemListTest, FullArraysRefuseAndLevelsStayAtTheTop) {
  // Lowering the level below zero is refused and leaves the level unchanged.
  EXPECT_FALSE(IL_DecLevel(&list_));
  EXPECT_EQ(list_.level, 0);
  // A header has no option type and raises the level for the items that follow it.
  POPTITEM header = IL_AddItemHeader(&list_, u"Header", 64066, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(list_.level, 1);
  EXPECT_EQ(header->pOptType, nullptr);
  POPTITEM item = IL_AddItem(&list_, nullptr, u"x", TRUE, 0, 0, 120, 0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Level, 1);
  EXPECT_EQ(item->Flags, static_cast<DWORD>(OPTIF_CALLBACK));
  while (list_.itemCount < list_.itemCapacity) ASSERT_NE(IL_AddItem(&list_, nullptr, u"x", FALSE, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(IL_AddItem(&list_, nullptr, u"x", FALSE, 0, 0, 0, 0), nullptr);
  // Names copied into slots: a list that would overflow them is refused whole.
  std::vector<ILEntry> many(IL_STRING_CAPACITY + 1, ILEntry{1, u"entry"});
  EXPECT_EQ(IL_AddListBox(&list_, FALSE, many.data(), static_cast<LONG>(many.size()), 0, TRUE), nullptr);
  // The refused list reserved no parameters.
  EXPECT_EQ(list_.paramCount, 0);
  // Without copies the parameters are the limit.
  std::vector<ILEntry> params(IL_PARAM_CAPACITY + 1, ILEntry{1, u"entry"});
  EXPECT_EQ(IL_AddListBox(&list_, FALSE, params.data(), static_cast<LONG>(params.size()), 0, FALSE), nullptr);
  // Exactly IL_PARAM_CAPACITY entries fit.
  EXPECT_NE(IL_AddListBox(&list_, FALSE, params.data(), IL_PARAM_CAPACITY, 0, FALSE), nullptr);
}

TEST_F(ItemListTest, MarkReportsOnlyRealChanges) {
  POPTTYPE type = IL_AddMinMax(&list_, u"cm/100", 100, 1000, 64025);
  ASSERT_NE(IL_AddItem(&list_, type, u"Width", TRUE, 500, 0, IL_ID_WIDTH, 0), nullptr);
  // Marking returns TRUE only when the mark's state changes; the second identical mark reports no
  // change.
  EXPECT_TRUE(IL_MarkConstraint(&list_, IL_ID_WIDTH, TRUE));
  EXPECT_FALSE(IL_MarkConstraint(&list_, IL_ID_WIDTH, TRUE));
  EXPECT_TRUE(IL_MarkConstraint(&list_, IL_ID_WIDTH, FALSE));
  EXPECT_FALSE(IL_MarkConstraint(&list_, IL_ID_HEIGHT, TRUE));  // no such item
  // After the mark was set and cleared, the second parameter still holds the maximum 1000 given to
  // IL_AddMinMax.
  EXPECT_EQ(IL_FindParam(&list_, IL_ID_WIDTH)[1].lParam, 1000);
}

}  // namespace
