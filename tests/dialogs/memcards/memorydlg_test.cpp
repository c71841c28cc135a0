// The printer memory dialog as a user meets it: slot types, connected cards, sizes, the warnings
// about slot combinations and the production question, on the sample printers' slots and cards.
#include "memcards_test_util.h"

namespace {

using memcards_test::CardFolder;
using memcards_test::Items;
using memcards_test::Selected;
using memcards_test::Text;
using memcards_test::View;
using tu::ui::Script;

class MemoryDialog : public CardFolder {};

// LBX203: A "Card slot" 1024 KB (memory card, production), B "Internal flash" 512 KB (read only),
// C "DRAM expansion" 2048 KB (expanded memory), D "Overlay memory" 256 KB (overlay).
TEST_F(MemoryDialog, ShowsSlotsStoresChoicesAndAsksForProduction) {
  datSetDevLong(&data_.dm, P_MCSlotSize1, 100);
  Script script;
  script.On(DLG_MEMCARDS)
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, 260), "Card slot");
        EXPECT_EQ(Text(d, 263), "Overlay memory");
        EXPECT_EQ(Items(d, 210), (std::vector<std::string>{"Not used", "Memory Card", "Production"}));
        EXPECT_EQ(Items(d, 211), (std::vector<std::string>{"Not used", "Read Only"}));
        EXPECT_EQ(Items(d, 213), (std::vector<std::string>{"Not used", "Overlay"}));
        EXPECT_EQ(Items(d, 220), (std::vector<std::string>{" <none>", "LOGIST", "RETAIL"}));
        EXPECT_EQ(Text(d, 280), "0..1024 KB");
        EXPECT_EQ(Text(d, 282), "0..2048 KB");
        EXPECT_EQ(Text(d, 290), "Not used.");
        EXPECT_TRUE(View(d, 200).visible);  // slot A takes memory cards
        EXPECT_TRUE(View(d, 220).visible);
        EXPECT_FALSE(View(d, 220).enabled);  // not a memory card slot yet
        EXPECT_FALSE(View(d, 221).visible);
        EXPECT_FALSE(View(d, 271).visible);
        EXPECT_FALSE(View(d, 240).visible);  // "Not used" has no size
      })
      .SelectText(210, "Memory Card")
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, 290), "Memory cards can be used to store frequently used elements to speed up printing.");
        EXPECT_TRUE(View(d, 220).enabled);
        EXPECT_TRUE(View(d, 240).visible);
        EXPECT_FALSE(View(d, 240).enabled);  // a card slot without a card has no size of its own
        EXPECT_EQ(Text(d, 240), "100");
        EXPECT_FALSE(View(d, 270).enabled);
      })
      .SelectText(220, "RETAIL")
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, 240), "512");  // the card's size, not the slot's
        EXPECT_FALSE(View(d, 240).enabled);
        EXPECT_TRUE(View(d, 270).enabled);
      })
      .SelectText(212, "Expanded Memory")
      .Type(242, "5000")
      .SelectText(213, "Overlay")
      .AnswerMessageBox(IDOK)  // 186: overlays and expanded memory
      .Click(IDOK)
      .AnswerMessageBox(IDNO)  // 182: no production card; the dialog stays
      .Click(IDOK)
      .AnswerMessageBox(IDYES);
  EXPECT_EQ(RunMemory(script), IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 3u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "Overlays can not be used with expanded memory.");
  EXPECT_EQ(script.MessageBoxes()[0].caption, "Driver");
  EXPECT_EQ(script.MessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(script.MessageBoxes()[1].text,
            "Production card not defined. Graphics elements will not be printed. Proceed?");
  EXPECT_EQ(script.MessageBoxes()[1].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(Param(P_MCSlotType1), MC_TYPE_CARD);
  EXPECT_EQ(SlotName(0), "RETAIL");
  EXPECT_EQ(Param(P_MCSlotSize1), 100);  // a connected card keeps the slot's own size
  EXPECT_EQ(Param(P_MCSlotType1 + 2), MC_TYPE_EXPANDED);
  EXPECT_EQ(Param(P_MCSlotSize1 + 2), 2048);  // capped at the slot's size
  EXPECT_EQ(Param(P_MCSlotType1 + 3), MC_TYPE_OVERLAY);
  EXPECT_EQ(Param(P_MCSlotSize1 + 3), 0);
  EXPECT_EQ(SlotName(3), "");
}

// The combination rules warn, in their order, and never refuse: three slots come set from the
// device mode, the fourth is changed.
TEST_F(MemoryDialog, CombinationWarningsComeInOrderAndOnlyWarn) {
  for (int slot = 0; slot < 4; ++slot) {
    record_->prn->slots[slot].size = 1024 * 1024;
    record_->prn->slots[slot].type = MC_TYPE_PRODUCTION | MC_TYPE_EXPANDED | MC_TYPE_OVERLAY;
  }
  const struct {
    LONG types[3];
    const char* last;
    std::vector<std::string> boxes;
  } cases[] = {
      {{MC_TYPE_PRODUCTION, MC_TYPE_PRODUCTION, MC_TYPE_EXPANDED}, "Expanded Memory",
       {"Only one card can be used as production card.", "Only one card can be used as expanded memory card."}},
      {{MC_TYPE_NOT_USED, MC_TYPE_EXPANDED, MC_TYPE_NOT_USED}, "Overlay",
       {"Overlays can not be used with expanded memory."}},
      {{MC_TYPE_PRODUCTION, MC_TYPE_OVERLAY, MC_TYPE_NOT_USED}, "Overlay", {}},
  };
  for (const auto& c : cases) {
    for (int slot = 0; slot < 3; ++slot) datSetDevLong(&data_.dm, P_MCSlotType1 + slot, c.types[slot]);
    Script script;
    script.On(DLG_MEMCARDS).SelectText(213, c.last);
    for (size_t i = 0; i < c.boxes.size(); ++i) script.AnswerMessageBox(IDOK);
    const std::string last = c.last;
    script.Inspect([last](HWND d) { EXPECT_EQ(Selected(d, 213), last); }).Click(IDCANCEL);  // the choice stands
    EXPECT_EQ(RunMemory(script), IDCANCEL) << c.last;
    std::vector<std::string> shown;
    for (const auto& box : script.MessageBoxes()) shown.push_back(box.text);
    EXPECT_EQ(shown, c.boxes);
  }
}

// Odd values, in a table: a size typed with blanks before it is that size; a card whose CARDSIZE
// is negative has no size (0 KB), is not "too big", and its details say 0 KB.
TEST_F(MemoryDialog, OddSizesTypedOrReadFromACard) {
  memcards_test::WriteFileBytes(dir_ + "MINUS.MMF", "[CARD]\r\nCARDSIZE=-2048\r\n");
  const struct {
    const char* typed;
    LONG stored;
  } typed[] = {{" 512", 512}, {"\t64", 64}, {"300 KB", 300}, {" ", 0}};
  for (const auto& c : typed) {
    SCOPED_TRACE(c.typed);
    Script script;
    script.On(DLG_MEMCARDS).SelectText(212, "Expanded Memory").Type(242, c.typed).Click(IDOK).AnswerMessageBox(IDYES);
    EXPECT_EQ(RunMemory(script), IDOK);
    EXPECT_EQ(Param(P_MCSlotSize1 + 2), c.stored);
  }
  Script card;
  card.On(DLG_MEMCARDS)
      .SelectText(210, "Memory Card")
      .SelectText(220, "MINUS")
      .Inspect([](HWND d) { EXPECT_EQ(Text(d, 240), "0"); })
      .Click(270)
      .On(DLG_CARD_DETAILS)
      .Inspect([](HWND d) { EXPECT_EQ(Text(d, IDC_CD_SIZE), "0 KB"); })
      .Click(IDOK)
      .On(DLG_MEMCARDS)
      .Click(IDCANCEL);
  EXPECT_EQ(RunMemory(card), IDCANCEL);
  EXPECT_TRUE(card.MessageBoxes().empty());
}

// A connected card bigger than its slot warns and stays; Expanded Memory on slot A of a printer
// whose slot A also takes overlays has no size.
TEST_F(MemoryDialog, CardTooBigWarnsAndExpandedOnOverlaySlotAHasNoSize) {
  record_->prn->slots[0].size = 256 * 1024;
  record_->prn->slots[0].type = MC_TYPE_CARD | MC_TYPE_EXPANDED | MC_TYPE_OVERLAY | MC_TYPE_PRODUCTION;
  datSetDevLong(&data_.dm, P_MCSlotSize1, 200);
  Script script;
  script.On(DLG_MEMCARDS)
      .SelectText(210, "Memory Card")
      .SelectText(220, "LOGIST")  // 1024 KB in a 256 KB slot
      .AnswerMessageBox(IDOK)
      .Inspect([](HWND d) {
        EXPECT_EQ(Selected(d, 220), "LOGIST");
        EXPECT_EQ(Text(d, 240), "1024");
      })
      .SelectText(210, "Expanded Memory")
      .Inspect([](HWND d) {
        EXPECT_FALSE(View(d, 240).visible);
        EXPECT_FALSE(View(d, 280).visible);
        EXPECT_EQ(Text(d, 240), "0");
        EXPECT_EQ(Selected(d, 220), " <none>");
        EXPECT_FALSE(View(d, 220).enabled);
      })
      .SelectText(210, "Production")
      .Inspect([](HWND d) {
        EXPECT_TRUE(View(d, 240).visible);
        EXPECT_EQ(Text(d, 240), "200");
      })
      .Click(IDCANCEL);
  EXPECT_EQ(RunMemory(script), IDCANCEL);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "Card is too big for this slot.");
  EXPECT_EQ(SlotName(0), "LOGIST");  // Cancel keeps what the combo wrote
}

// " <none>" does not clear the card at once, OK does; a card name longer than the slot field is
// refused when it is chosen, and the card named before stays.
TEST_F(MemoryDialog, NoneClearsOnOkAndLongNamesAreRefused) {
  const std::string longName(85, 'L');
  memcards_test::WriteFileBytes(dir_ + longName + ".MMF", "[CARD]\r\nCARDSIZE=1024\r\n");
  datSetDevLong(&data_.dm, P_MCSlotType1, MC_TYPE_CARD);
  SetSlotName(0, "retail");  // names match whatever their case
  Script script;
  script.On(DLG_MEMCARDS)
      .Inspect([](HWND d) { EXPECT_EQ(Selected(d, 220), "RETAIL"); })
      .SelectText(220, longName)
      .AnswerMessageBox(IDOK)
      .Inspect([](HWND d) { EXPECT_EQ(Selected(d, 220), "RETAIL"); })
      .Select(220, 0)
      .Inspect([this](HWND) { EXPECT_EQ(SlotName(0), "retail"); })
      .Click(IDOK)
      .AnswerMessageBox(IDYES);  // no production card
  EXPECT_EQ(RunMemory(script), IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 2u);
  EXPECT_EQ(script.MessageBoxes()[0].text,
            "The card name \"" + longName + "\" is longer than 79 characters and cannot be kept for a slot.");
  EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(script.MessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
  EXPECT_EQ(SlotName(0), "");
}

// The "..." button shows the connected card; "Memory cards..." runs the organiser, and the cards
// installed there are offered when it closes. Help opens the printer's help at topic 107.
TEST_F(MemoryDialog, ReachesDetailsOrganizerAndHelp) {
  OpenPrinter(memcards_test::WinOf(dir_ + "LBX203.DAT"), "Z:\\help\\labels.hlp");
  memcards_test::WriteFileBytes(root_ + "/elsewhere/NEW.MMF", "[CARD]\nCARDSIZE=2048\nDESCRIPTION=New one\n");
  datSetDevLong(&data_.dm, P_MCSlotType1, MC_TYPE_CARD);
  SetSlotName(0, "LOGIST");
  Script script;
  script.On(DLG_MEMCARDS)
      .Click(270)
      .On(DLG_CARD_DETAILS)
      .Inspect([](HWND d) { EXPECT_EQ(Text(d, IDC_CD_DESCRIPTION), "Logistics forms, hazard symbols"); })
      .Click(IDOK)
      .On(DLG_MEMCARDS)
      .Click(200)
      .On(DLG_ORGANIZE)
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(memcards_test::WinOf(root_ + "/elsewhere/NEW.MMF"))
      .Click(IDOK)
      .On(DLG_MEMCARDS)
      .Inspect([](HWND d) {
        EXPECT_EQ(Items(d, 220), (std::vector<std::string>{" <none>", "LOGIST", "NEW", "RETAIL"}));
        EXPECT_EQ(Selected(d, 220), "LOGIST");
        EXPECT_TRUE(View(d, IDHELP).visible);
      })
      .Click(IDHELP)
      .Help(210)
      .Click(IDCANCEL);
  EXPECT_EQ(RunMemory(script), IDCANCEL);
  EXPECT_EQ(script.DialogsShown(), (std::vector<int>{DLG_MEMCARDS, DLG_CARD_DETAILS, DLG_ORGANIZE}));
  ASSERT_EQ(script.HelpRequests().size(), 2u);
  EXPECT_EQ(script.HelpRequests()[0].data, static_cast<ULONG_PTR>(DLG_MEMCARDS));
  EXPECT_EQ(script.HelpRequests()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(script.HelpRequests()[1].data, static_cast<ULONG_PTR>(107 * 65536 + 210));
  EXPECT_EQ(script.HelpRequests()[1].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
}

// Slot numbers outside 0 to 3 change nothing and do not crash; a block without the signature
// ends the dialogs at once.
TEST_F(MemoryDialog, SlotsBeyondFourAndBadBlocksAreRefused) {
  Script script;
  script.On(DLG_MEMCARDS)
      .Inspect([this](HWND d) {
        const std::string before = Text(d, 290);
        for (LONG slot : {-1L, 4L, 7L, 1000L}) {
          ShowSlotFile(d, &data_, slot, TRUE);
          ShowFileDetails(d, &data_, slot, TRUE);
          ShowTypes(d, &data_, slot);
          EXPECT_EQ(GetComboSlotType(d, slot), 0);
        }
        EXPECT_EQ(Text(d, 290), before);
        EXPECT_EQ(GetTypeIndex(MC_TYPE_OVERLAY), 5);
        EXPECT_EQ(GetTypeIndex(3), 0);
      })
      .Click(IDCANCEL);
  EXPECT_EQ(RunMemory(script), IDCANCEL);
  data_.signature = 171;
  Script none;
  EXPECT_EQ(RunMemory(none), IDCANCEL);
  EXPECT_EQ(Run(none, [&] { return OpenOrganizeDlg(nullptr, &data_); }), IDCANCEL);
  EXPECT_TRUE(none.DialogsShown().empty());
}

class MemoryDialogNoSlotD : public CardFolder {
 protected:
  std::string Model() const override { return "TKB300"; }
};

// TKB300 has no slot D: it says so, its controls are disabled, and OK leaves its parameters while
// clearing its card name.
TEST_F(MemoryDialogNoSlotD, MissingSlotIsNotAvailable) {
  datSetDevLong(&data_.dm, P_MCSlotType1, MC_TYPE_PRODUCTION);
  datSetDevLong(&data_.dm, P_MCSlotType1 + 3, 16);
  datSetDevLong(&data_.dm, P_MCSlotSize1 + 3, 77);
  SetSlotName(3, "RETAIL");
  Script script;
  script.On(DLG_MEMCARDS)
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, 263), "<Not available>");
        EXPECT_EQ(Text(d, 293), "<Not available>");
        for (int id : {213, 223, 273}) EXPECT_FALSE(View(d, id).enabled) << id;
        for (int id : {243, 253, 283}) EXPECT_FALSE(View(d, id).visible) << id;
        EXPECT_EQ(Selected(d, 210), "Production");
      })
      .Click(IDOK);
  EXPECT_EQ(RunMemory(script), IDOK);
  EXPECT_EQ(Param(P_MCSlotType1 + 3), 16);
  EXPECT_EQ(Param(P_MCSlotSize1 + 3), 77);
  EXPECT_EQ(SlotName(3), "");
}

}  // namespace
